#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace trivexa {

// Every file name the tool derives from a name given on the command line lives here, except the name
// an output is written under until the run is complete (NAME.tmp.XXXXXX), which core/output_file.cpp
// makes with the file.

// The log name for an output name: the part before the last "." of the last path component (after
// the last "/"; the component's first character is never taken as that "."), followed by ".log";
// empty for an empty output name.
std::string defaultLogFileName(const std::string& outputFileName);

// True when `name` ends in `ending` (given in lower case) in any letter case.
bool endsWithIgnoringCase(const std::string& name, const std::string& ending);

// The input file set named by "-i".
struct InputFileSet {
    enum class Kind {
        None,        // empty name
        Compressed,  // ends in .gz or gzip (any letter case): rejected
        BedFile,     // ends in .bed in any letter case: the name is the genotype file
        Prefix,      // anything else: NAME.bed, NAME.bim, NAME.fam
    };
    Kind kind = Kind::None;
    std::string genotypeFileName;
    std::string mapFileName;
    std::string familyFileName;
};
InputFileSet inputFileSet(const std::string& inputFileName);

// The output file set named by "-o": only ".bed" and ".BED" endings are replaced, otherwise the
// endings are appended.
struct OutputFileSet {
    std::string mapFileName;
    std::string familyFileName;
    std::string genotypeFileName;
};
OutputFileSet outputFileSet(const std::string& outputFileName);

// The file that `name` names: a symbolic link at the name is followed (relative targets from the
// link's folder) until a name that is no link, which need not exist (a dangling link names the file
// that writing through it creates). Empty when the links go round in a circle.
std::filesystem::path followLinks(const std::string& name);

// True when the two names are one file: both exist and are equivalent (links count), or the files
// that they name with their links followed (followLinks) have equal weakly canonical absolute paths,
// so that a link to a file that does not exist yet and that file's own name are one file.
bool sameFile(const std::string& a, const std::string& b);

// Opens an input file for reading; false when it cannot be opened or is a directory (links
// followed), which the library opens but which holds no file to read.
bool openInputFile(std::ifstream& in, const std::string& name, std::ios::openmode mode = std::ios::in);

}  // namespace trivexa
