#pragma once

#include <fstream>
#include <ostream>
#include <string>

// The one way out after an error: every output file created through createOutputFile, and the log,
// is flushed, so that each keeps everything written to it up to the error; then exit status 1.
[[noreturn]] void exitWithError();

// Creates (or truncates) an output file; when it cannot be created, reports
// "\nCannot write output file: NAME!\n" and ends the run.
void createOutputFile(std::ofstream& out, const std::string& name, bool binary);
// Closes a file made by createOutputFile; when writing or closing failed, the same message and end.
void closeOutputFile(std::ofstream& out, const std::string& name);
