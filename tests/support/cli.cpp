/*
 * Runs the built binary as a child process for end-to-end cases and collects what it leaves: exit
 * status, output texts and folder contents. Both launchers build the argument vector before fork,
 * then set up descriptors 0 to 2 in the child and exec. One of them polls for the end and reads
 * the captured texts back; the other returns the process id at once and leaves the waiting to its
 * caller. A named pipe fed by a second thread can stand in for an input file, with atomic flags
 * telling the thread when to go on and the test when the hold is reached.
 */
#include "support/cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

const std::string kBanner =
    "\nTrivexa: pseudocontrols from pedigree data v1.11\n"
    "--------------------------------------------------\n"
    "Copyright (C) 2026 the Trivexa authors, released under the MIT License\n"
    "Trivexa Project, tools for family-based genetic association studies\n\n";

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, which
    // afterwards holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "trivexa-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    fs::remove_all(path_, error);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out << content;
}

// A file that cannot be opened reads as an empty string; exists() tells the two cases apart.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool TempDir::exists(const std::string& name) const { return fs::exists(path_ / name); }

std::vector<char*> binaryArgv(const std::vector<std::string>& args, std::vector<std::string>& strings) {
    strings.assign({TRIVEXA_BINARY});
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `strings` is complete, because a later insertion could
    // reallocate it and leave them dangling.
    for (auto& arg : strings) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

pid_t startTrivexa(const fs::path& dir, const std::vector<std::string>& args, int screen, const fs::path& errFile,
                 bool ignoreInterrupt) {
    std::vector<std::string> argStrings;
    const std::vector<char*> argv = binaryArgv(args, argStrings);
    const std::string err = errFile.string();
    // The strings are built before fork: another thread may hold the allocator's lock at that
    // moment, and the child would inherit it locked.
    const pid_t pid = fork();
    if (pid == 0) {
        // Ignored signals and the blocked mask survive exec, so both are reset here. SIGKILL and
        // SIGSTOP cannot be changed.
        for (int signal = 1; signal <= SIGRTMAX; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
        if (ignoreInterrupt) ::signal(SIGINT, SIG_IGN);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Opened before chdir, so a relative `errFile` is resolved against the caller's folder and
        // not against `dir`.
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) != 0 || errFd < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(screen, 1);
        dup2(errFd, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    return pid;
}

namespace {
std::uint64_t checksum(const std::string& bytes) {
    std::uint64_t hash = 1469598103934665603u;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211u;
    return hash;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
}  // namespace

std::map<std::string, std::string> folderSnapshot(const fs::path& root, Content content) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // The link test comes first because is_directory and reading both follow links: a link to
        // a folder would otherwise be recorded as a folder.
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            const std::string bytes = slurp(entry.path());
            entries[name] = content == Content::Checksum ? std::to_string(checksum(bytes)) : bytes;
        }
    }
    return entries;
}

RunResult runTrivexa(const fs::path& dir, const std::vector<std::string>& args) {
    TempDir capture;  // stdout and stderr go here, so that the run's own folder holds only its files
    const std::string outFile = (capture / "stdout").string();
    const std::string errFile = (capture / "stderr").string();

    std::vector<std::string> argStrings;
    const std::vector<char*> argv = binaryArgv(args, argStrings);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        // Files take the output instead of pipes, so a run that prints a lot cannot block on a
        // full pipe while the parent only polls for its end.
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }

    RunResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child is still waited for, so that it does not stay behind as a zombie.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "trivexa did not finish within 60 seconds";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A run ended by a signal, the timeout's SIGKILL included, keeps the initial -1; a failed
    // setup or exec shows as 127.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = slurp(outFile);
    result.err = slurp(errFile);
    return result;
}

std::vector<std::string> temporaryFilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const std::size_t at = name.rfind(".tmp.");
        // The marker has 5 characters and the suffix must have 6, hence 11: "out.bed.tmp.a1B2c3"
        // has the marker at 7 and length 18.
        if (at != std::string::npos && name.size() == at + 11) names.push_back(name);
    }
    return names;
}

// `holdAt_` is clamped to the content's length, so kAll means no hold. It reads `content_`, which
// is declared first and already filled, as the parameter has been moved from.
PipeFeeder::PipeFeeder(const fs::path& path, std::string content, std::size_t holdAt)
    : content_(std::move(content)), holdAt_(std::min(holdAt, content_.size())) {
    if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    // The thread gets its own copy of `path`, since it can outlive the constructor's argument.
    thread_ = std::thread([this, path] { feed(path); });
}

PipeFeeder::~PipeFeeder() { finish(); }

void PipeFeeder::feed(const fs::path& path) {
    // A write to a pipe whose reader has gone fails instead of raising SIGPIPE in this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int fd = -1;
    // Opening for writing without blocking fails until a reader has opened the pipe.
    while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        // A release before any reader has come ends the wait, so finish() then returns 0.
        if (released_) break;
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (fd < 0) {
        // Set although nothing was written, so that waitUntilHeld() does not sit out its own
        // minute.
        held_ = true;
        return;
    }
    // Back to blocking writes: otherwise a full pipe would make write fail, and writeUpTo would
    // take that for a reader that has gone.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const auto writeUpTo = [&](std::size_t end) {
        while (written_ < end) {
            const ssize_t n = write(fd, content_.data() + written_, std::min<std::size_t>(end - written_, 1 << 16));
            if (n <= 0) return false;
            written_ += std::size_t(n);
        }
        return true;
    };
    bool open = writeUpTo(holdAt_);
    held_ = true;
    // The deadline dates from before the open, so time spent waiting for a reader shortens the
    // longest possible hold.
    while (open && holdAt_ < content_.size() && !released_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (open) writeUpTo(content_.size());
    // Closing the only writing end gives the reader its end of file.
    close(fd);
}

void PipeFeeder::waitUntilHeld() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::size_t PipeFeeder::finish() {
    // Released before the join, or the thread would stay in its hold until the deadline. A second
    // call, as from the destructor, skips the join and returns the same count.
    released_ = true;
    if (thread_.joinable()) thread_.join();
    return written_;
}
