#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What the fuzz targets share. Each target runs the tool's own code in-process on the fuzzer's bytes:
// the readers of one input file read them as a text, the others as files written from them, in a
// private working folder. The error exit's last step throws instead of ending
// the process, so that a run that ends with an error comes back here with its exit status.

// At the start of every input: the working folder becomes the current one and the output state is that
// of a fresh process, with the throwing error exit. The first call also silences the screen and makes
// the folder.
void beginInput();

// Runs `run` and gives its exit status: what it returns, or the status of the error exit that ended it.
int statusOf(const std::function<int()>& run);

// At the end of every input: the output state of a fresh process (screen on, log closed), the working
// folder emptied and the first current folder current again.
void endInput();

void writeFile(const std::string& name, const std::string& content);
std::string readFile(const std::string& name);
bool isRegularFile(const std::string& name);
// Every file of the working folder with the checksum of its bytes.
std::map<std::string, std::uint64_t> folderChecksums();
// Fields of a text as the tool reads them: runs of bytes other than white space.
std::vector<std::string> fieldsOf(const std::string& text);
std::size_t lineCount(const std::string& text);

// The input split at every line "@@" into parts (the last part may lack its line end).
std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size);

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
