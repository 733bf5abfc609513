#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

namespace trivexa {

// An output file of the run. A regular file, or a name that does not exist yet, is written under a
// temporary name in the folder of its final name, FINAL.tmp.XXXXXX, and gets its final name only when
// the whole run is complete (commitOutputFiles): until then every error exit, and a signal that ends
// the run, removes it, so an earlier file of that name stays as it was. A final name that is a
// symbolic link keeps pointing where it did: the file it names is the one replaced. A final name that
// is an existing file of another kind (a device such as /dev/null, a named pipe) is written directly.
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

    std::string name_;       // the final name as given
    std::string target_;     // the file that the final name names, links followed
    std::string temporary_;  // empty when the file is written directly
    std::ofstream stream_;
};

// Gives every created file of `files` its final name, in the order given, closing any that is still
// open. A rename that fails ends the run with "\nCannot write output file: NAME!\n". A signal that
// ends the run comes before all of the renames or after them.
void commitOutputFiles(std::initializer_list<OutputFile*> files);

// Removes every temporary output file (the error exit's first step).
void removeTemporaryFiles();
// The same for a run that a signal ends: no temporary file is made or renamed after it.
void removeTemporaryFilesForGood();

}  // namespace trivexa
