#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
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

// `args` followed by `more`: a case's own options after the arguments every case of a table shares.
inline std::vector<std::string> withArgs(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Runs the built trivexa binary with `args` in folder `dir`, standard input empty. A run that takes
// longer than 60 seconds is killed and fails the test.
RunResult runTrivexa(const std::filesystem::path& dir, const std::vector<std::string>& args);

// Starts the built binary in `dir` without waiting for it: standard input empty, standard output on
// the descriptor `screen`, standard error into `errFile`, and every signal at its default action and
// unblocked, as a shell starts it (SIGINT ignored when `ignoreInterrupt`, as for a background job of a
// script).
pid_t startTrivexa(const std::filesystem::path& dir, const std::vector<std::string>& args, int screen,
                 const std::filesystem::path& errFile, bool ignoreInterrupt = false);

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

// The temporary output files (NAME.tmp.XXXXXX) in `dir`, by name.
std::vector<std::string> temporaryFilesIn(const std::filesystem::path& dir);

// A named pipe at `path` in place of a file, fed with `content` from a thread of its own: the bytes up
// to `holdAt` as soon as a reader opens the pipe, the rest after release(), so that a run reading it
// waits there as long as the test wants. The writing ends when the reader has gone (or never came
// within a minute); the destructor releases and waits for the thread.
class PipeFeeder {
public:
    static constexpr std::size_t kAll = std::size_t(-1);
    PipeFeeder(const std::filesystem::path& path, std::string content, std::size_t holdAt = kAll);
    ~PipeFeeder();
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;

    // Waits (at most a minute) until the bytes before the hold are in the pipe.
    void waitUntilHeld() const;
    void release() { released_ = true; }
    // Releases, waits for the thread and gives the number of bytes the reader took.
    std::size_t finish();

private:
    void feed(const std::filesystem::path& path);

    std::string content_;
    std::size_t holdAt_;
    std::atomic<bool> released_{false};
    std::atomic<bool> held_{false};
    std::atomic<std::size_t> written_{0};
    std::thread thread_;
};
