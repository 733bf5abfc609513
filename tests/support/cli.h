#pragma once

#include <filesystem>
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

// The banner every run prints first.
extern const std::string kBanner;
