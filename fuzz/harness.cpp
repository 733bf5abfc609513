/*
 * Lets a fuzz target run the tool's code many times in one process, each time from the same
 * starting state. beginInput and endInput bracket an input: between them the current folder is a
 * private temporary one, which the file helpers reach by relative names. An error exit becomes a
 * thrown RunEnded, which statusOf turns back into a status, so code that may end the run belongs
 * inside statusOf.
 */
#include "harness.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "core/report.h"

namespace fs = std::filesystem;

namespace {

// Thrown by the error exit's last step; the exit status of every error is 1.
struct RunEnded {};

class NullBuffer : public std::streambuf {
protected:
    // Returning EOF would signal failure and set the stream's badbit, so an EOF argument gives 0
    // instead.
    int overflow(int c) override { return c == EOF ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

fs::path& workFolder() {
    static fs::path folder;
    return folder;
}

fs::path& startFolder() {
    static fs::path folder;
    return folder;
}

void freshOutputState() {
    trivexa::resetOutputState();
    // Set after the reset, so that the reset cannot undo it.
    trivexa::outputState().endRun = [] { throw RunEnded{}; };
}

void removeWorkFolder() {
    std::error_code error;
    if (!workFolder().empty()) fs::remove_all(workFolder(), error);
}

}  // namespace

void beginInput() {
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        static NullBuffer nothing;
        std::cout.rdbuf(&nothing);
        std::cerr.rdbuf(&nothing);
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/trivexa-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        workFolder() = pattern;
        // Registered once workFolder() has built its static path, so at exit the handler runs
        // before that path is destroyed.
        std::atexit(removeWorkFolder);
        startFolder() = fs::current_path();
    }
    fs::current_path(workFolder());
    freshOutputState();
}

int statusOf(const std::function<int()>& run) {
    try {
        // Any exception other than RunEnded passes through and reaches the fuzzer as a crash.
        return run();
    } catch (const RunEnded&) {
        return 1;
    }
}

void endInput() {
    // The files the run created and left open were closed as the error exit unwound.
    trivexa::resetOutputState();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(workFolder(), error)) fs::remove_all(entry.path(), error);
    fs::current_path(startFolder());
}

void writeFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary);
    out.write(content.data(), std::streamsize(content.size()));
}

std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool isRegularFile(const std::string& name) {
    std::error_code error;
    // symlink_status does not follow links, so a link to a regular file gives false.
    return fs::is_regular_file(fs::symlink_status(name, error));
}

std::map<std::string, std::uint64_t> folderChecksums() {
    std::map<std::string, std::uint64_t> sums;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(workFolder(), error)) {
        const std::string name = entry.path().filename().string();
        if (!isRegularFile(name)) {
            // Folders, links and other special entries are listed with 0 and never opened.
            sums[name] = 0;
            continue;
        }
        std::uint64_t hash = 1469598103934665603u;  // FNV-1a
        for (unsigned char c : readFile(name)) hash = (hash ^ c) * 1099511628211u;
        sums[name] = hash;
    }
    return sums;
}

std::vector<std::string> fieldsOf(const std::string& text) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        // A NUL byte is no separator and stays inside its field.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

std::size_t lineCount(const std::string& text) {
    std::size_t lines = 0;
    // A last line without its line end is not counted: "a\nb" gives 1.
    for (char c : text) lines += c == '\n';
    return lines;
}

std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("@@\n", start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + 3;
    }
    // Runs even when no separator was found, so parts[0] exists for empty input too. "A\n@@\nB" is
    // cut at 2 and resumes at 5, giving "A\n" and "B".
    parts.push_back(text.substr(start));
    return parts;
}
