#include "core/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "core/report.h"

namespace fs = std::filesystem;

namespace trivexa {

namespace {
// The temporary files that exist, guarded against the thread that waits for an interrupting signal:
// a file is registered in the same step as it is made and unregistered in the same step as it is
// renamed or removed.
struct TemporaryFiles {
    std::mutex mutex;
    std::vector<std::string> names;
};
TemporaryFiles& temporaryFiles() {
    static auto* files = new TemporaryFiles;
    return *files;
}

// Removes `name` from the registry; false when it was not there.
bool unregister(std::vector<std::string>& names, const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return false;
    names.erase(at);
    return true;
}

[[noreturn]] void cannotWrite(const std::string& name) { fail("\nCannot write output file: " + name + "!\n"); }

// The mode that a plain creation gives a new file: 0666 less the process's umask.
mode_t creationMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// The file that `name` names: a symbolic link at the name is followed (relative targets from the
// link's folder) until a name that is no link. Empty when the links go round in a circle.
fs::path followLinks(const std::string& name) {
    fs::path path = name;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error) return {};
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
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
}  // namespace

OutputFile::~OutputFile() {
    if (stream_.is_open()) stream_.close();
    forgetOpenOutput(stream_);
    if (temporary_.empty()) return;
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard lock(files.mutex);
    if (unregister(files.names, temporary_)) ::unlink(temporary_.c_str());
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

    std::string pattern = (target.parent_path() / (target.filename().string() + ".tmp.XXXXXX")).string();
    int fd;
    {
        TemporaryFiles& files = temporaryFiles();
        const std::lock_guard lock(files.mutex);
        fd = ::mkstemp(pattern.data());
        if (fd >= 0) files.names.push_back(pattern);
    }
    if (fd < 0) cannotWrite(name);
    temporary_ = pattern;
    const bool modeSet = ::fchmod(fd, creationMode()) == 0;
    ::close(fd);
    if (!modeSet) cannotWrite(name);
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
    TemporaryFiles& temporaries = temporaryFiles();
    std::unique_lock lock(temporaries.mutex);
    for (OutputFile* file : files) {
        if (file->temporary_.empty()) continue;
        if (std::rename(file->temporary_.c_str(), file->target_.c_str()) != 0) {
            lock.unlock();
            cannotWrite(file->name_);
        }
        unregister(temporaries.names, file->temporary_);
        file->temporary_.clear();
    }
}

void removeTemporaryFiles() {
    TemporaryFiles& files = temporaryFiles();
    const std::lock_guard lock(files.mutex);
    removeAll(files.names);
}

void removeTemporaryFilesForGood() {
    TemporaryFiles& files = temporaryFiles();
    files.mutex.lock();
    removeAll(files.names);
}

}  // namespace trivexa
