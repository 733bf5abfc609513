#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace trivexa {

// The "-pc" choices: the pseudocontrols of a trio by the rules, before the CEPG change. A closed set:
// every switch over it names each value and has no default, and the build warns of a switch that
// misses one (-Wswitch-enum, an error under -Werror), so a new count builds only once every place that
// depends on the count handles it.
enum class PseudocontrolsPerTrio : std::uint32_t { One = 1, Three = 3, Fifteen = 15 };

// The count a choice names.
constexpr std::uint32_t numberOf(PseudocontrolsPerTrio perTrio) { return std::uint32_t(perTrio); }

// After a switch that names every value of a closed set: only a value cast from outside the set gets
// here, and it ends the process.
[[noreturn]] inline void outsideClosedSet() { std::abort(); }

// Every value that the command line or a parameter file can set, with its default. Read once at the
// start (app/option_reading.h) and never changed afterwards.
struct Options {
    std::string inputFileName;
    std::string outputFileName;
    std::string logFileName;
    std::string probandFileName;
    std::uint32_t snpNumber1 = 0;
    std::uint32_t snpNumber2 = 0;
    std::string snpName1;
    std::string snpName2;
    PseudocontrolsPerTrio pseudocontrolsPerTrio = PseudocontrolsPerTrio::One;
    bool cepg = false;
    bool allowExtraTrios = false;
    // "-chrx": chromosome X SNPs are taken, with their own rules, and its pseudo-autosomal region as
    // autosomal.
    bool allowChromosomeX = false;
    std::string infoFileName;
    bool infoFather = false;
    bool infoMother = false;
    std::uint32_t infoMaxSnps = 20;
    // Worker threads for the output genotypes; 0 when "-threads" is not given (then the CPUs the
    // process may run on).
    std::uint32_t threads = 0;
    bool parameterFileMode = false;
    std::string parameterFileName;
};

// The facts that follow from the options, each defined here only.

// An interaction run is requested by the second SNP of a pair alone.
inline bool interactionMode(const Options& options) { return options.snpNumber2 != 0 || !options.snpName2.empty(); }

// An info file is written.
inline bool infoFileWanted(const Options& options) { return !options.infoFileName.empty(); }

// The info file has genotype columns (a father's or a mother's block as well as the child's).
inline bool infoHasGenotypeColumns(const Options& options) {
    return infoFileWanted(options) && (options.infoFather || options.infoMother);
}

// The largest "-threads" value: each worker holds about a megabyte of chunks, and more of them than
// this would only wait for the writer.
constexpr std::uint32_t kMostThreads = 1024;

// The worker threads of the generation: the "-threads" value, or else the CPUs the process may run
// on (its affinity mask, so that taskset and cluster allocations are respected); at least 1.
std::uint32_t workerThreads(const Options& options);

// Number of pseudocontrols per trio after the CEPG change: 1, 3, 15 become 3, 7, 31.
constexpr std::uint32_t pseudocontrolCount(PseudocontrolsPerTrio perTrio, bool cepg) {
    switch (perTrio) {
    case PseudocontrolsPerTrio::One: return cepg ? 3 : 1;
    case PseudocontrolsPerTrio::Three: return cepg ? 7 : 3;
    case PseudocontrolsPerTrio::Fifteen: return cepg ? 31 : 15;
    }
    outsideClosedSet();
}
inline std::uint32_t pseudocontrolCount(const Options& options) {
    return pseudocontrolCount(options.pseudocontrolsPerTrio, options.cepg);
}

}  // namespace trivexa
