#include <ctime>

#include "app/options.h"
#include "app/run_checks.h"
#include "core/file_names.h"
#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "generate/generation.h"
#include "input/input_stage.h"
#include "pedigree/trio_finding.h"

using namespace trivexa;

// The run sequence: options, log, checks, banner and echo, the three stages, the run time.
int main(int argc, char** argv) {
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

    // Never destroyed: the run ends right after, and releasing millions of records one by one would
    // only cost time. The static keeps it reachable to the end.
    static PedigreeData* const data = new PedigreeData(options);
    PedigreeData& pedigreeData = *data;
    readInputFiles(pedigreeData);
    findTrios(pedigreeData);
    createPseudocontrols(pedigreeData);

    const std::time_t end = std::time(nullptr);
    report("Run time: ");
    report(runTimeText(std::difftime(end, start)));
    report("\n\n");

    logStream().close();
    return 0;
}
