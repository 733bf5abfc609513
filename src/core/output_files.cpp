#include "core/output_files.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "core/report.h"

namespace {
std::vector<std::ostream*>& openOutputs() {
    static std::vector<std::ostream*> outputs;
    return outputs;
}

[[noreturn]] void cannotWrite(const std::string& name) {
    reportError("\nCannot write output file: ");
    reportError(name);
    reportError("!\n");
    exitWithError();
}
}  // namespace

void exitWithError() {
    for (std::ostream* out : openOutputs()) out->flush();
    logStream().flush();
    std::cout.flush();
    std::cerr.flush();
    std::exit(1);
}

void createOutputFile(std::ofstream& out, const std::string& name, bool binary) {
    out.open(name, binary ? std::ios::out | std::ios::trunc | std::ios::binary : std::ios::out | std::ios::trunc);
    if (!out.is_open()) cannotWrite(name);
    openOutputs().push_back(&out);
}

void closeOutputFile(std::ofstream& out, const std::string& name) {
    auto& outputs = openOutputs();
    outputs.erase(std::remove(outputs.begin(), outputs.end(), &out), outputs.end());
    out.flush();
    const bool failed = out.fail();
    out.close();
    if (failed || out.fail()) cannotWrite(name);
}
