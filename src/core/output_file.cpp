#include "core/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/file_names.h"
#include "core/report.h"

namespace fs = std::filesystem;

namespace trivexa {

namespace {
// The temporary files that exist (new outputs and the links that keep earlier ones during a commit),
// guarded against the thread that waits for an interrupting signal: a file is registered in the same
// step as it is made and unregistered in the same step as it is renamed or removed. The lock is held
// from the first rename of a commit to the last.
struct TemporaryFiles {
    std::mutex mutex;
    std::vector<std::string> names;
    bool committed = false;  // the last commit gave every file its final name
    std::uint64_t seed = 0;  // the state of the temporary names' random characters
};
TemporaryFiles& temporaryFiles() {
    static auto* files = new TemporaryFiles;
    return *files;
}

void (*betweenRenames)(std::size_t) = nullptr;

// Removes `name` from the registry; false when it was not there.
bool unregister(std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    names.erase(at);
    return true;
}

[[noreturn]] void cannotWrite(const std::string& name) { fail("\nCannot write output file: " + name + "!\n"); }

constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomCharacters = 6;
constexpr int kNameTries = 10000;

// `name`.tmp. and six random letters or digits; under the registry lock.
std::string temporaryName(TemporaryFiles& files, const std::string& name) {
    if (files.seed == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        files.seed = ((std::uint64_t(now.tv_sec) << 32) ^ std::uint64_t(now.tv_nsec) ^ (std::uint64_t(getpid()) << 16)) | 1;
    }
    std::string result = name + ".tmp.";
    for (std::size_t k = 0; k < kRandomCharacters; ++k) {
        // splitmix64
        std::uint64_t z = (files.seed += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        result += kNameCharacters[z % (sizeof kNameCharacters - 1)];
    }
    return result;
}

// Whether `name` is FINAL.tmp. and six letters or digits, FINAL being `final`.
bool isTemporaryNameOf(const std::string& name, const std::string& final) {
    const std::string prefix = final + ".tmp.";
    if (name.size() != prefix.size() + kRandomCharacters || !name.starts_with(prefix)) return false;
    return std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                       [](char c) { return c != '\0' && std::strchr(kNameCharacters, c) != nullptr; });
}

// The folder of `path` as a name that can be opened.
std::string folderOf(const fs::path& path) {
    const fs::path folder = path.parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Takes a file written directly off the list that the error exit flushes.
void forgetOpenOutput(std::ostream& stream) {
    auto& outputs = outputState().openOutputs;
    outputs.erase(std::remove(outputs.begin(), outputs.end(), &stream), outputs.end());
}

void removeAll(std::vector<std::string>& names) {
    for (const std::string& name : names) ::unlink(name.c_str());
    names.clear();
}

void closeLock(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Whether a live run holds the file `name` (a regular file, not followed if a link). A file that
// cannot be opened cannot be told: it counts as held.
bool heldByLiveRun(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    struct stat status {};
    const bool held = ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}
}  // namespace

OutputFile::~OutputFile() {
    if (stream_.is_open()) stream_.close();
    forgetOpenOutput(stream_);
    if (temporary_.empty()) return;
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard lock(files.mutex);
    if (unregister(files.names, temporary_)) ::unlink(temporary_.c_str());
    closeLock(lockFd_);
}

void OutputFile::create(const std::string& name, bool binary) {
    name_ = name;
    const fs::path target = followLinks(name);
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (target.empty() || fs::is_directory(status)) cannotWrite(name);
    const std::ios::openmode mode = binary ? std::ios::out | std::ios::binary : std::ios::out;
    target_ = target.string();

    if (fs::exists(status) && !fs::is_regular_file(status)) {
        stream_.open(target_, mode);
        if (!stream_.is_open()) cannotWrite(name);
        outputState().openOutputs.push_back(&stream_);
        return;
    }

    // Made as a plain creation makes a file, so that it gets the same mode (0666 less the umask, or
    // what the folder's default access list says), and locked before anyone can see it unlocked.
    std::string temporary;
    int fd = -1;
    {
        TemporaryFiles& files = temporaryFiles();
        const std::lock_guard lock(files.mutex);
        files.committed = false;
        for (int tries = 0; fd < 0 && tries < kNameTries; ++tries) {
            temporary = temporaryName(files, target_);
            fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd >= 0) {
            files.names.push_back(temporary);
            ::flock(fd, LOCK_EX | LOCK_NB);
        }
    }
    if (fd < 0) cannotWrite(name);
    temporary_ = temporary;
    lockFd_ = fd;
    // The file is new and empty: opened without truncation, since truncating a file that exists makes
    // some file systems (ext4) write its data out at the close, which costs as much as the writing.
    stream_.open(temporary_, mode | std::ios::in);
    if (!stream_.is_open()) cannotWrite(name);
}

void OutputFile::close() {
    if (!stream_.is_open()) return;
    forgetOpenOutput(stream_);
    stream_.flush();
    const bool failed = stream_.fail();
    stream_.close();
    if (failed || stream_.fail()) cannotWrite(name_);
}

void OutputFile::reserve(std::uint64_t bytes) const {
    if (temporary_.empty() || bytes == 0) return;
    const int fd = ::open(temporary_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    int result;
    do result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
    while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) cannotWrite(name_);
}

void OutputFile::failWrite() const { cannotWrite(name_); }

void commitOutputFiles(std::initializer_list<OutputFile*> files) {
    for (OutputFile* file : files)
        if (file->created()) file->close();
    std::vector<OutputFile*> renamed;
    for (OutputFile* file : files)
        if (!file->temporary_.empty()) renamed.push_back(file);

    // 1. Every final name can take its file.
    for (const OutputFile* file : renamed) {
        struct stat status {};
        const bool exists = ::stat(file->target_.c_str(), &status) == 0;
        if (::access(folderOf(file->target_).c_str(), W_OK) != 0 || (exists && S_ISDIR(status.st_mode)))
            cannotWrite(file->name_);
    }

    // 2. and 3. The data of a file that replaces another is on the disk before the rename, and the
    // earlier file has a second name. A signal up to here ends the run with the earlier files.
    TemporaryFiles& temporaries = temporaryFiles();
    std::vector<std::string> earlier(renamed.size());  // the link that keeps each earlier file
    std::vector<bool> replaces(renamed.size());
    for (std::size_t k = 0; k < renamed.size(); ++k) {
        OutputFile& file = *renamed[k];
        struct stat status {};
        replaces[k] = ::lstat(file.target_.c_str(), &status) == 0;
        if (!replaces[k]) continue;
        if (::fdatasync(file.lockFd_) != 0 && (errno == EIO || errno == ENOSPC || errno == EDQUOT))
            cannotWrite(file.name_);
        const std::lock_guard lock(temporaries.mutex);
        for (int tries = 0; tries < kNameTries; ++tries) {
            const std::string link = temporaryName(temporaries, file.target_);
            if (::link(file.target_.c_str(), link.c_str()) == 0) {
                temporaries.names.push_back(link);
                earlier[k] = link;
                break;
            }
            if (errno != EEXIST) break;  // no hard links here: the file is replaced without one
        }
    }

    // 4. The renames, which a signal does not split.
    std::unique_lock lock(temporaries.mutex);
    for (std::size_t k = 0; k < renamed.size(); ++k) {
        OutputFile& file = *renamed[k];
        if (k > 0 && betweenRenames != nullptr) betweenRenames(k);
        if (std::rename(file.temporary_.c_str(), file.target_.c_str()) != 0) {
            // The files already renamed go back to what they were.
            for (std::size_t j = 0; j < k; ++j) {
                const OutputFile& done = *renamed[j];
                if (!earlier[j].empty()) {
                    if (std::rename(earlier[j].c_str(), done.target_.c_str()) == 0) unregister(temporaries.names, earlier[j]);
                } else if (!replaces[j]) {
                    ::unlink(done.target_.c_str());
                }
            }
            lock.unlock();
            cannotWrite(file.name_);
        }
        unregister(temporaries.names, file.temporary_);
        file.temporary_.clear();
        closeLock(file.lockFd_);
    }
    for (const std::string& link : earlier) {
        if (link.empty()) continue;
        ::unlink(link.c_str());
        unregister(temporaries.names, link);
    }
    temporaries.committed = true;
}

void warnOfLeftTemporaryFiles(std::initializer_list<const OutputFile*> files) {
    std::vector<std::string> left;
    for (const OutputFile* file : files) {
        if (file->temporary_.empty()) continue;
        const fs::path target = file->target_;
        const std::string folder = folderOf(target);
        const std::string final = target.filename().string();
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (isTemporaryNameOf(entry->d_name, final)) names.push_back(entry->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = (target.parent_path() / name).string();
            if (!heldByLiveRun(path)) left.push_back(path);
        }
    }
    if (left.empty()) return;
    std::string message = "Warning: " + std::to_string(left.size()) + " files left by an interrupted earlier run can be deleted:";
    for (const std::string& name : left) message += " " + name;
    reportError(message + "!\n");
}

void removeTemporaryFiles() {
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard lock(files.mutex);
    removeAll(files.names);
}

bool removeTemporaryFilesForGood() {
    TemporaryFiles& files = temporaryFiles();
    files.mutex.lock();
    removeAll(files.names);
    return files.committed;
}

void setBetweenRenamesHook(void (*hook)(std::size_t renamed)) { betweenRenames = hook; }

}  // namespace trivexa
