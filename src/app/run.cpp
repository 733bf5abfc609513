#include "app/run.h"

#include <ctime>
#include <memory>

#include "app/option_reading.h"
#include "app/run_texts.h"
#include "app/run_checks.h"
#include "core/file_names.h"
#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "generate/generation.h"
#include "input/input_stage.h"
#include "pedigree/trio_finding.h"

namespace trivexa {

namespace {
// The tables of a run that keeps them to the end of the process. Volatile, so that an optimised build
// still stores the pointer, through which a leak checker sees the tables as reachable.
PedigreeData* volatile keptTables = nullptr;
}  // namespace

int runTool(int argc, const char* const* argv, Tables tables) {
    const std::time_t start = std::time(nullptr);

    Options options = readOptions(argc, argv);
    if (argc < 2) {
        printUsage();
        exitWithError();
    }
    if (options.logFileName.empty()) options.logFileName = defaultLogFileName(options.outputFileName);

    checkNoOverwrite(options);
    if (!options.logFileName.empty()) logStream().open(options.logFileName, std::ios::out | std::ios::trunc);

    if (options.inputFileName.empty()) {
        reportError("\nInput file not set!\n\n");
        printUsage();
        exitWithError();
    }
    if (options.outputFileName.empty()) {
        reportError("\nOutput file not set!\n\n");
        printUsage();
        exitWithError();
    }

    printBanner();
    echoParameters(options);
    checkOptionCombination(options);
    describeInfoFile(options);

    auto pedigreeData = std::make_unique<PedigreeData>(options);
    readInputFiles(*pedigreeData);
    findTrios(*pedigreeData);
    createPseudocontrols(*pedigreeData);

    const std::time_t end = std::time(nullptr);
    report("Run time: ");
    report(runTimeText(std::difftime(end, start)));
    report("\n\n");

    logStream().close();
    if (tables == Tables::KeptToExit) keptTables = pedigreeData.release();
    return 0;
}

}  // namespace trivexa
