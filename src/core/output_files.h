#pragma once

#include <fstream>
#include <ostream>
#include <string>

#include "core/report.h"

namespace trivexa {

// Creates (or truncates) an output file; when it cannot be created, reports
// "\nCannot write output file: NAME!\n" and ends the run.
void createOutputFile(std::ofstream& out, const std::string& name, bool binary);
// Closes a file made by createOutputFile; when writing or closing failed, the same message and end.
void closeOutputFile(std::ofstream& out, const std::string& name);

}  // namespace trivexa
