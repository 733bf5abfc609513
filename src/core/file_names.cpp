/*
 * Turns names from the command line into the files a run reads and writes, and decides whether two
 * names reach the same file. The naming functions work on the text alone and never look at the
 * disk. sameFile asks the file system first, then compares the paths from resolvedPath, which
 * builds on followLinks and so also covers files not made yet.
 */
#include "core/file_names.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace trivexa {

bool endsWithIgnoringCase(const std::string& name, const std::string& ending) {
    if (name.size() < ending.size()) return false;
    const std::size_t start = name.size() - ending.size();
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[start + i])) != ending[i]) return false;
    return true;
}

std::string defaultLogFileName(const std::string& outputFileName) {
    if (outputFileName.empty()) return "";
    // Only the last path component may lose its ending, and its first character is never the dot.
    const std::size_t slash = outputFileName.rfind('/');
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = outputFileName.rfind('.');
    // out.d/run.v2 gives out.d/run.log. In out.d/run the last dot lies before the component, and
    // in .bed it is the component's first character, so both just gain .log.
    if (dot != std::string::npos && dot > componentStart) return outputFileName.substr(0, dot) + ".log";
    return outputFileName + ".log";
}

InputFileSet inputFileSet(const std::string& inputFileName) {
    InputFileSet set;
    if (inputFileName.empty()) return set;
    // Tested first and returned without file names. The gzip ending needs no dot, so datagzip
    // counts as compressed too.
    if (endsWithIgnoringCase(inputFileName, "gzip") || endsWithIgnoringCase(inputFileName, ".gz")) {
        set.kind = InputFileSet::Kind::Compressed;
        return set;
    }
    std::string stem = inputFileName;
    if (endsWithIgnoringCase(inputFileName, ".bed")) {
        set.kind = InputFileSet::Kind::BedFile;
        stem.resize(stem.size() - 4);
        set.genotypeFileName = inputFileName;
    } else {
        set.kind = InputFileSet::Kind::Prefix;
        set.genotypeFileName = stem + ".bed";
    }
    set.mapFileName = stem + ".bim";
    set.familyFileName = stem + ".fam";
    return set;
}

OutputFileSet outputFileSet(const std::string& outputFileName) {
    std::string stem = outputFileName;
    OutputFileSet set;
    // Unlike for input names, mixed case is no ending here: run.Bed gives run.Bed.bed and
    // run.Bed.bim.
    if (outputFileName.ends_with(".bed") || outputFileName.ends_with(".BED")) {
        stem.resize(stem.size() - 4);
        set.genotypeFileName = outputFileName;
    } else {
        set.genotypeFileName = outputFileName + ".bed";
    }
    set.mapFileName = stem + ".bim";
    set.familyFileName = stem + ".fam";
    return set;
}

std::filesystem::path followLinks(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path path = name;
    // The bound is what ends a circle; a chain of 40 or more links gives the empty path too.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return {};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

namespace {
// The file that `name` names, as an absolute path without links; a name whose links go round in a
// circle stands for itself.
std::filesystem::path resolvedPath(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path followed = followLinks(name);
    const fs::path named = followed.empty() ? fs::path(name) : followed;
    std::error_code error;
    fs::path path = fs::absolute(named, error);
    if (error) return named.lexically_normal();
    // Resolves the part of the path that exists and normalizes the rest, so a missing file still
    // gets a comparable path.
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}
}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    // Equivalence also catches hard links, whose paths differ.
    if (fs::exists(a, error) && fs::exists(b, error) && fs::equivalent(a, b, error)) return true;
    return resolvedPath(a) == resolvedPath(b);
}

bool openInputFile(std::ifstream& in, const std::string& name, std::ios::openmode mode) {
    in.open(name, mode);
    std::error_code error;
    // For a directory the result is false although `in` may stay open.
    return in.is_open() && !std::filesystem::is_directory(name, error);
}

}  // namespace trivexa
