// The SNP map reader on any bytes. An input "A B\n@@\nMAP" reads MAP with the SNPs A and B chosen
// (numbers when both are digits, else names; a second SNP of 0 or without a name chooses none, and the
// run is a single-SNP one); any other input is the map of a single-SNP run, with an info file of
// genotype columns. The run ends with status 0 or 1; after status 0 the output map holds one line of six
// fields per counted SNP, or the two chosen ones.
#include <sstream>

#include "core/pedigree_data.h"
#include "harness.h"
#include "input/input_stage.h"
#include "output/output_files.h"

using namespace trivexa;

namespace {
bool isNumber(const std::string& word) {
    return !word.empty() && word.size() <= 9 && word.find_first_not_of("0123456789") == std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    beginInput();
    const std::vector<std::string> parts = splitParts(data, size);
    const bool controlled = parts.size() == 2;
    const std::string map = controlled ? parts[1] : std::string(reinterpret_cast<const char*>(data), size);
    std::uint32_t number1 = 0, number2 = 0;
    std::string name1, name2;
    if (controlled) {
        std::vector<std::string> words = fieldsOf(parts[0]);
        words.resize(2);
        if (isNumber(words[0]) && isNumber(words[1])) {
            number1 = std::uint32_t(std::stoul(words[0]));
            number2 = std::uint32_t(std::stoul(words[1]));
        } else {
            name1 = words[0];
            name2 = words[1];
        }
    }
    const bool interaction = number2 != 0 || !name2.empty();
    {
        Options options;
        options.inputFileName = "in.bed";
        options.outputFileName = "out";
        options.pseudocontrolsPerTrio = PseudocontrolsPerTrio::Fifteen;
        options.snpNumber1 = number1;
        options.snpNumber2 = number2;
        options.snpName1 = name1;
        options.snpName2 = name2;
        if (!interaction) {
            options.infoFileName = "out.info";
            options.infoFather = true;
        }
        PedigreeData pedigreeData(options);
        std::istringstream in(map);
        // The output map's records, written as the output file set writes them.
        struct : MapOutput {
            void begin() override {}
            void record(const MapRecord& fields) override { writeMapRecord(text, fields, line); }
            void end(std::uint32_t) override {}
            std::ostringstream text;
            std::string line;
        } copy;
        const int status = statusOf([&] {
            readSnpMap(in, copy, pedigreeData);
            return 0;
        });
        FUZZ_CHECK(status == 0 || status == 1);
        if (status == 0) {
            const std::string written = copy.text.str();
            const std::size_t lines = lineCount(written);
            // Six fields joined by single blanks on every line (a field the file never gave is empty).
            std::size_t blanks = 0;
            for (char c : written) blanks += c == ' ';
            FUZZ_CHECK(blanks == 5 * lines && fieldsOf(written).size() <= 6 * lines);
            if (interaction) {
                FUZZ_CHECK(lines == 2);
                const std::uint32_t snps = pedigreeData.numberOfSnps;
                FUZZ_CHECK(pedigreeData.interactionSnp1 >= 1 && pedigreeData.interactionSnp1 <= snps);
                FUZZ_CHECK(pedigreeData.interactionSnp2 >= 1 && pedigreeData.interactionSnp2 <= snps);
            } else {
                FUZZ_CHECK(lines == pedigreeData.numberOfSnps);
            }
        }
    }
    // The reader writes no file.
    FUZZ_CHECK(folderChecksums().empty());
    endInput();
    return 0;
}
