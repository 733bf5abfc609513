#pragma once

#include <cstdint>
#include <string>

// Every value that the command line or a parameter file can set, with its default.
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
    std::string infoFileName;
    bool infoFather = false;
    bool infoMother = false;
    std::uint32_t infoMaxSnps = 20;
    bool parameterFileMode = false;
    std::string parameterFileName;

    // An interaction is requested by the second SNP of a pair alone.
    bool interactionRequested() const { return snpNumber2 != 0 || !snpName2.empty(); }
};

// Reads the options from the command line, or from the parameter file when the first argument is
// "-pf". Sets showOnScreen on "-so". An unrecognised option, an unreadable parameter file or a bad
// number in one ends the run with its message.
Options readOptions(int argc, const char* const* argv);

// Command-line numbers convert as strtol with base 10 does (leading blanks and a sign allowed, stops at
// the first non-digit, 0 without digits), stored as an unsigned 32-bit value.
std::uint32_t commandLineNumber(const std::string& text);
// Parameter-file numbers must be decimal digits only (leading zeros allowed), at most 4294967295;
// false leaves `number` unchanged.
bool parameterFileNumber(const std::string& text, std::uint32_t& number);
