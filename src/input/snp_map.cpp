#include <fstream>

#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/map_output.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_rules.h"
#include "input/input_stage.h"

namespace trivexa {

namespace {

// Reads the next record's fields. A field the file's end left unread keeps its last value; false when
// not one field was read, so that the record is only the previous one again.
bool readRecord(FieldReader& reader, MapRecord& fields) {
    bool anyFieldRead = false;
    for (std::string& field : fields)
        if (reader.next(field)) anyFieldRead = true;
    return anyFieldRead;
}

// A code that PLINK writes with a "chr" prefix: "chr", "CHR" or "Chr", then 1 to 22, X, Y, XY, MT or
// 23 to 26.
bool isPrefixedChromosome(const std::string& code) {
    if (code.size() < 4) return false;
    const std::string prefix = code.substr(0, 3);
    if (prefix != "chr" && prefix != "CHR" && prefix != "Chr") return false;
    const std::string rest = code.substr(3);
    return isAllowedChromosome(rest) || rest == "X" || rest == "Y" || rest == "XY" || rest == "MT" || rest == "23" ||
           rest == "24" || rest == "25" || rest == "26";
}

// The line after the refusal that names the remedy, when there is one.
std::string refusalRemedy(const std::string& code, bool chromosomeXAllowed, const std::string& inputFileName) {
    if (!chromosomeXAllowed && (code == "X" || code == "23" || code == "XY" || code == "25"))
        return "Chromosome X (codes X, 23; XY, 25) can be included with -chrx.\n\n";
    if (isPrefixedChromosome(code)) {
        const std::string mapFileName = inputFileSet(inputFileName).mapFileName;
        const std::string prefix = mapFileName.substr(0, mapFileName.size() - 4);  // less ".bim"
        return "Chromosome codes are read without a chr prefix: plink1.9 --bfile " + prefix +
               " --keep-allele-order --make-bed --out NEWPREFIX rewrites them as numbers.\n\n";
    }
    return "";
}

// The chromosome's kind; a refused code ends the run.
ChromosomeKind checkChromosome(const std::string& code, const Options& options) {
    const ChromosomeKind kind = chromosomeKind(code, options.allowChromosomeX);
    if (kind == ChromosomeKind::Refused)
        fail("Trivexa is not designed for use with chromosome " + code + "!\n\nPlease remove all chromosome " + code +
             " SNPs from your input files!\n\n" + refusalRemedy(code, options.allowChromosomeX, options.inputFileName));
    return kind;
}

// The two SNPs of an interaction run, chosen by number or by name. A SNP number given as an option
// stands until a record with that number or the chosen name is met; every match counts, so a name held
// by two records fails the final check.
class InteractionChoice {
public:
    explicit InteractionChoice(const Options& options)
        : number1(options.snpNumber1), number2(options.snpNumber2), name1_(options.snpName1), name2_(options.snpName2) {
    }

    // How many times SNP `n` named `name` is chosen: 0, 1, or 2 for a SNP chosen for both places.
    unsigned choose(std::uint32_t n, const std::string& name) {
        unsigned times = 0;
        if (number1 == n || name == name1_) {
            number1 = n;
            ++times;
        }
        if (number2 == n || name == name2_) {
            number2 = n;
            ++times;
        }
        matches_ += times;
        return times;
    }

    // Ends the run unless exactly two matches were found among the map's `snpCount` SNPs.
    void check(std::uint32_t snpCount) const {
        if (number1 == 0) fail("SNP not found with name: " + name1_ + "!\n");
        if (number2 == 0) fail("SNP not found with name: " + name2_ + "!\n");
        if (matches_ != 2)
            fail("SNP numbers " + toString(number1) + " and " + toString(number2) +
                 " are not valid!\nThe SNP file has " + toString(snpCount) + " SNPs.\n");
    }

    std::uint32_t number1;
    std::uint32_t number2;

private:
    const std::string& name1_;
    const std::string& name2_;
    std::uint32_t matches_ = 0;
};
}  // namespace

void readSnpFile(PedigreeData& data, MapOutput& outputs) {
    const std::string mapFileName = inputFileSet(data.options.inputFileName).mapFileName;
    std::ifstream in;
    if (!openInputFile(in, mapFileName) || !isReadableText(in)) fail("\nCannot read SNP file: " + mapFileName + "!\n");
    outputs.begin();
    readSnpMap(in, outputs, data);
}

// Every record is a SNP with a block of its own, whatever its name. Each goes to the output map (in an
// interaction run only the chosen ones, once per place they are chosen for) and has its chromosome
// tested (and, on chromosome X, its number kept).
void readSnpMap(std::istream& in, MapOutput& outputs, PedigreeData& data) {
    const bool interaction = interactionMode(data.options);
    InteractionChoice choice(data.options);
    FieldReader reader(in);
    MapRecord fields;
    std::uint32_t snpCount = 0;
    for (;;) {
        const bool newRecord = readRecord(reader, fields);
        if (reader.failed())
            fail("\nCannot read SNP file: " + inputFileSet(data.options.inputFileName).mapFileName + "!\n");
        if (newRecord) {
            const std::uint32_t n = ++snpCount;
            const unsigned copies = interaction ? choice.choose(n, fields[kSnpName]) : 1;
            for (unsigned k = 0; k < copies; ++k) outputs.record(fields);
        }
        const ChromosomeKind kind = checkChromosome(fields[kChromosome], data.options);
        if (newRecord && kind == ChromosomeKind::X) data.chromosomeXSnps.add(snpCount);
        // Tested after the record is handled, so a last record without a line end is still taken.
        if (reader.reachedEnd()) break;
    }
    data.numberOfSnps = snpCount;

    if (interaction) {
        choice.check(snpCount);
        data.interactionSnp1 = choice.number1;
        data.interactionSnp2 = choice.number2;
    }
}

}  // namespace trivexa
