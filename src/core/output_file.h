#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

namespace trivexa {

// An output file of the run. A regular file, or a name that does not exist yet, is written under a
// temporary name in the folder of its final name, FINAL.tmp.XXXXXX, and gets its final name only when
// the whole run is complete (commitOutputFiles): until then every error exit, and a signal that ends
// the run, removes it, so an earlier file of that name stays as it was. While it exists the run holds
// an advisory lock (flock) on it, which tells a later run that the file is not a leftover. A final
// name that is a symbolic link keeps pointing where it did: the file it names is the one replaced. A
// final name that is an existing file of another kind (a device such as /dev/null, a named pipe) is
// written directly.
//
// A program of its own uses it as the tool does: create each file, write it through stream(), call
// warnOfLeftTemporaryFiles once they are all created, and commitOutputFiles with all of them at the
// end. Every failure ends through the error exit (fail, core/report.h), which removes the temporary
// files. Its main does what the tool's does (app/main.cpp): takeOverInterruptingSignals first
// (app/signals.h), so that a signal removes them too and waits for a commit under way, and SIGXFSZ
// ignored, so that a file size limit is a failed write. Nothing else is needed: a program without a
// log never opens one, and the messages then go to the screen alone.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // A file that never got its final name is removed.
    ~OutputFile();

    // Creates the file; when it cannot be created (a missing or unwritable folder, a folder at the
    // final name), reports "\nCannot write output file: NAME!\n" and ends the run.
    void create(const std::string& name, bool binary);
    bool created() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    std::ofstream& stream() { return stream_; }
    // Reserves the disk space of the file's first `bytes` bytes without changing its size, so that a
    // full disk ends the run now, with the message of a failed write, and the writes that follow do
    // not allocate. Only a file written under a temporary name; a file system without reservations is
    // written as before.
    void reserve(std::uint64_t bytes) const;
    // Flushes and closes the file; when a write failed, the same message and end.
    void close();
    // Ends the run as a failed write of the file does, with the same message.
    [[noreturn]] void failWrite() const;

private:
    friend void commitOutputFiles(std::initializer_list<OutputFile*> files);
    friend void warnOfLeftTemporaryFiles(std::initializer_list<const OutputFile*> files);

    std::string name_;       // the final name as given
    std::string target_;     // the file that the final name names, links followed
    std::string temporary_;  // empty when the file is written directly
    int lockFd_ = -1;        // open on the temporary file, holding its lock, while it exists
    std::ofstream stream_;
};

// Gives every created file of `files` its final name, in the order given, closing any that is still
// open, as one commit: afterwards the final names hold either every earlier file or every new one.
//   1. Each final name is checked: its folder must be writable and the name must not be a folder.
//   2. Each file that replaces an earlier one has its data written out (fdatasync), so that the
//      renames take microseconds.
//   3. Each earlier file is kept as a hard link under a temporary name, FINAL.tmp.XXXXXX (where the
//      file system has no hard links, without one).
//   4. The files are renamed; when a rename fails, every file already replaced is put back from its
//      link and every new file that had no earlier one is removed. The links are removed after the
//      last rename.
// A failure in any step ends the run with "\nCannot write output file: NAME!\n" naming that file.
// A signal that ends the run and comes once the first rename has begun waits for the last one.
void commitOutputFiles(std::initializer_list<OutputFile*> files);

// Reports, once, the files named FINAL.tmp.XXXXXX beside the final names of `files` that no live run
// holds (left by a run that was killed): "Warning: N files left by an interrupted earlier run can be
// deleted: NAME ...!\n" through the error channel, the outputs in the order given and each one's
// files by name. Nothing is deleted. To be called once every file of the run is created, so that the
// run's own temporary files are held.
void warnOfLeftTemporaryFiles(std::initializer_list<const OutputFile*> files);

// Removes every temporary output file (the error exit's first step).
void removeTemporaryFiles();
// The same for a run that a signal ends: no temporary file is made or renamed after it, and a commit
// under way is waited for. True when the last commit was complete, so that every output has its final
// name.
bool removeTemporaryFilesForGood();

// A test's seam into commitOutputFiles: called after each rename but the last with the number of
// files renamed so far, while a signal waits for the commit. Null (the default) outside tests.
void setBetweenRenamesHook(void (*hook)(std::size_t renamed));

}  // namespace trivexa
