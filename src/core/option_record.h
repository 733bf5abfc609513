#pragma once

#include <cstdint>
#include <string>

namespace trivexa {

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
    std::uint32_t pseudocontrolsPerTrio = 1;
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
inline std::uint32_t pseudocontrolCount(std::uint32_t pseudocontrolsPerTrio, bool cepg) {
    if (!cepg) return pseudocontrolsPerTrio;
    switch (pseudocontrolsPerTrio) {
    case 1: return 3;
    case 3: return 7;
    case 15: return 31;
    default: return pseudocontrolsPerTrio;
    }
}
inline std::uint32_t pseudocontrolCount(const Options& options) {
    return pseudocontrolCount(options.pseudocontrolsPerTrio, options.cepg);
}

}  // namespace trivexa
