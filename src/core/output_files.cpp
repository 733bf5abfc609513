/*
 * Writes output files directly under their final names, listing each open stream in the shared
 * outputState() from creation to close so the error exit can flush it.
 */
#include "core/output_files.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "core/report.h"

namespace trivexa {

namespace {
std::vector<std::ostream*>& openOutputs() { return outputState().openOutputs; }

[[noreturn]] void cannotWrite(const std::string& name) { fail("\nCannot write output file: " + name + "!\n"); }
}  // namespace

void createOutputFile(std::ofstream& out, const std::string& name, bool binary) {
    out.open(name, binary ? std::ios::out | std::ios::trunc | std::ios::binary : std::ios::out | std::ios::trunc);
    if (!out.is_open()) cannotWrite(name);
    // The list holds the stream's address, so `out` must stay alive and unmoved until
    // closeOutputFile takes it off.
    openOutputs().push_back(&out);
}

void closeOutputFile(std::ofstream& out, const std::string& name) {
    auto& outputs = openOutputs();
    outputs.erase(std::remove(outputs.begin(), outputs.end(), &out), outputs.end());
    out.flush();
    const bool failed = out.fail();
    out.close();
    // Stream error bits persist, so a write that failed much earlier is still reported here.
    if (failed || out.fail()) cannotWrite(name);
}

}  // namespace trivexa
