// A whole run in-process on a file set made from the fuzzer's bytes. The input is parts separated by
// lines "@@": the arguments (words, none holding "/", so that every file stays in the working folder),
// then in.bim, in.fam, in.bed, pro.txt and pf.txt; a part that is absent leaves its file absent.
// Every run ends with status 0 or 1 (0 for "-h", "--help" or "--version" alone, which read and write
// nothing) and changes none of its input files; a run that ends with an error
// leaves no file but its log (no output, no temporary file) and changes no other; after a complete run
// its output .bed holds 3 + SNPs x ceil(N / 4) bytes for the SNPs and individuals of its .bim and .fam.
#include <set>

#include "app/option_reading.h"
#include "app/run.h"
#include "core/file_names.h"
#include "core/report.h"
#include "harness.h"

using namespace trivexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = splitParts(data, size);
    std::vector<std::string> words = fieldsOf(parts[0]);
    if (words.size() > 40) return 0;
    for (const std::string& word : words)
        if (word.find('/') != std::string::npos || word.find('\0') != std::string::npos) return 0;
    beginInput();
    const char* files[] = {"in.bim", "in.fam", "in.bed", "pro.txt", "pf.txt"};
    for (std::size_t k = 1; k < parts.size() && k <= 5; ++k) writeFile(files[k - 1], parts[k]);
    const auto before = folderChecksums();

    words.insert(words.begin(), "trivexa");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = int(words.size());

    // The options as the run reads them name its inputs. Reading them writes no file.
    Options options;
    const int optionStatus = statusOf([&] {
        options = readOptions(argc, argv.data());
        return 0;
    });
    showOnScreen() = true;

    const int status = statusOf([&] { return runTool(argc, argv.data()); });
    FUZZ_CHECK(status == 0 || status == 1);
    const auto after = folderChecksums();
    const bool helpOrVersion = argc == 2 && (words[1] == "-h" || words[1] == "--help" || words[1] == "--version");
    if (helpOrVersion) {
        FUZZ_CHECK(status == 0 && after == before);
    } else if (optionStatus != 0) {
        FUZZ_CHECK(status == 1 && after == before);
    } else {
        std::vector<std::string> inputs{options.probandFileName};
        if (options.parameterFileMode) inputs.push_back(options.parameterFileName);
        const InputFileSet set = inputFileSet(options.inputFileName);
        if (set.kind == InputFileSet::Kind::Compressed) inputs.push_back(options.inputFileName);
        for (const std::string& name : {set.genotypeFileName, set.mapFileName, set.familyFileName})
            inputs.push_back(name);
        for (const std::string& name : inputs) {
            const auto was = before.find(name);
            if (was == before.end()) continue;
            const auto now = after.find(name);
            FUZZ_CHECK(now != after.end() && now->second == was->second);
        }
        const OutputFileSet outputs = outputFileSet(options.outputFileName);
        std::string logFileName = options.logFileName;
        if (logFileName.empty()) logFileName = defaultLogFileName(options.outputFileName);
        // Besides the log, a complete run leaves its outputs and nothing else; an error leaves no file
        // of its own, and changes none that was there.
        std::set<std::string> made{logFileName};
        if (status == 0)
            made.insert({outputs.mapFileName, outputs.genotypeFileName, outputs.familyFileName, options.infoFileName});
        for (const auto& [name, sum] : after) {
            if (made.count(name)) continue;
            const auto was = before.find(name);
            FUZZ_CHECK(was != before.end() && was->second == sum);
        }
        if (status == 0) {
            const std::size_t snps = lineCount(readFile(outputs.mapFileName));
            const std::size_t individuals = lineCount(readFile(outputs.familyFileName));
            FUZZ_CHECK(readFile(outputs.genotypeFileName).size() == 3 + snps * ((individuals + 3) / 4));
        }
    }
    endInput();
    return 0;
}
