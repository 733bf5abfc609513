#include "app/run.h"

#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <new>

#include "app/option_reading.h"
#include "app/run_checks.h"
#include "app/run_texts.h"
#include "core/file_names.h"
#include "core/map_output.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "generate/generation.h"
#include "input/input_stage.h"
#include "output/info_file.h"
#include "output/output_files.h"
#include "pedigree/trio_finding.h"

namespace trivexa {

namespace {
// The outputs' side of the first stage: the output file set, and the info file's allele names and
// column ranges.
class RunOutputs : public MapOutput {
public:
    RunOutputs(OutputFiles& files, InfoFile& info) : files_(files), info_(info) {}
    void begin() override { files_.create(); }
    void record(const MapRecord& fields) override {
        files_.writeMapRecord(fields);
        info_.mapRecord(fields);
    }
    void end(std::uint32_t snpsPerInfoBlock) override {
        files_.closeMap();
        info_.describeColumns(snpsPerInfoBlock);
    }

private:
    OutputFiles& files_;
    InfoFile& info_;
};

// The tables of a run that keeps them to the end of the process. The pointer is volatile so that the
// store is never optimised away: a leak checker finds the tables through it.
PedigreeData* volatile keptTables = nullptr;

int runSequence(int argc, const char* const* argv, Tables tables) {
    const std::time_t start = std::time(nullptr);

    // Help and version as the only argument; anywhere else they are unrecognised switches.
    if (argc == 2) {
        const std::string only = argv[1];
        if (only == "--help" || only == "-h") {
            printUsage();
            return 0;
        }
        if (only == "--version") {
            printVersion();
            return 0;
        }
    }

    std::vector<std::string> dashlessNotes;
    Options options = readOptions(argc, argv, &dashlessNotes);
    if (argc < 2) {
        printUsage();
        exitWithError();
    }
    if (options.logFileName.empty()) options.logFileName = defaultLogFileName(options.outputFileName);

    checkNoOverwrite(options);
    if (!options.logFileName.empty() && !openLog(options.logFileName))
        fail("\nCannot write log file: " + options.logFileName + "!\n");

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
    warnDashlessNotes(dashlessNotes);
    checkSnpNumbers(options);
    echoParameters(options);
    checkOptionCombination(options);
    InfoFile(options).describe();

    auto pedigreeData = std::make_unique<PedigreeData>(options);
    OutputFiles outputs(pedigreeData->options);
    InfoFile info(pedigreeData->options);
    RunOutputs stageOneOutputs(outputs, info);
    readInputFiles(*pedigreeData, stageOneOutputs);
    findTrios(*pedigreeData);
    createPseudocontrols(*pedigreeData, outputs, info);
    // Only a complete run gives the outputs their final names.
    outputs.commit();

    const std::time_t end = std::time(nullptr);
    report("Run time: ");
    report(runTimeText(std::difftime(end, start)));
    report("\n\n");

    if (tables == Tables::KeptToExit) keptTables = pedigreeData.release();
    // The outputs are complete and stay; a log that lost some of its text is still an error.
    if (!closeLog()) {
        reportError("Cannot write log file: " + options.logFileName + "!\n");
        return 1;
    }
    return 0;
}
}  // namespace

int runTool(int argc, const char* const* argv, Tables tables) {
    try {
        return runSequence(argc, argv, tables);
    } catch (const std::bad_alloc&) {
        // The run's tables are released on the way here, which leaves room for the message.
        fail("\nError: not enough memory to complete the run!\n");
    } catch (const std::exception& error) {
        // Any other failure, on this thread or rethrown from a worker once every worker has ended, ends
        // the run through the error exit like every specified error. An exception that the error exit's
        // own end throws (a test harness's) is that end, and goes on.
        if (outputState().ending) throw;
        fail(std::string("\nError: the run failed: ") + error.what() + "!\n");
    }
}

}  // namespace trivexa
