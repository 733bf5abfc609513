#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A fresh folder for one end-to-end case, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;  // whole file, bytes as they are
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

struct RunResult {
    int status = -1;  // exit status; -1 when the process did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the built trivexa binary with `args` in folder `dir`, standard input empty. A run that takes
// longer than 60 seconds is killed and fails the test.
RunResult runTrivexa(const std::filesystem::path& dir, const std::vector<std::string>& args);

// What a folder holds: every entry under `root` by relative path, with a file's bytes (or, with
// Content::Checksum, a checksum of them, to keep failure messages short), a link's target (never
// followed, so a link to /dev/full is not read) or the word folder.
enum class Content { Bytes, Checksum };
std::map<std::string, std::string> folderSnapshot(const std::filesystem::path& root, Content content = Content::Bytes);

// The argument vector for execv of the built binary with `args`; it points into `strings`, which must
// outlive it.
std::vector<char*> binaryArgv(const std::vector<std::string>& args, std::vector<std::string>& strings);

// The banner every run prints first.
extern const std::string kBanner;
