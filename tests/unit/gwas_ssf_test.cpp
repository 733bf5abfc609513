#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assoc/gwas_ssf.h"
#include "support/cli.h"

// The GWAS-SSF writer: chromosome numbers, the rows sorted whatever their order (streamed or
// merged from runs), #NA for what is missing, and every file checked by the format's reader of
// tests/unit/gwas_ssf_check.py (decompression, header, column order, types, order, metadata keys,
// checksum).

using namespace trivexa::assoc;
namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kHeader =
    "chromosome\tbase_pair_location\teffect_allele\tother_allele\tbeta\tstandard_error\t"
    "effect_allele_frequency\tp_value\tvariant_id\todds_ratio\tci_lower\tci_upper\tn\n";

SsfRow row(std::string chromosome, std::uint64_t position, std::string name, double beta = 0.5, std::uint64_t n = 100) {
    SsfRow r;
    r.chromosome = std::move(chromosome);
    r.position = position;
    r.effectAllele = "A";
    r.otherAllele = "G";
    r.beta = beta;
    r.standardError = 0.25;
    r.effectAlleleFrequency = 0.125;
    r.pValue = 0.0455;
    r.variantId = std::move(name);
    r.oddsRatio = std::exp(beta);
    r.ciLower = std::exp(beta - 1.96 * 0.25);
    r.ciUpper = std::exp(beta + 1.96 * 0.25);
    r.n = n;
    return r;
}

// Writes `rows` as OUT = dir/study and commits both files; the rows left out.
std::uint64_t writeTable(const fs::path& dir, const std::vector<SsfRow>& rows) {
    SsfMeta meta;
    meta.analysisSoftware = "trivexa-assoc v1.11";
    meta.model = "conditional logistic regression, additive";
    meta.matchedSets = 100;
    GwasSsfWriter writer((dir / "study").string(), meta);
    for (const SsfRow& r : rows) writer.add(r);
    writer.finish();
    trivexa::commitOutputFiles({&writer.table(), &writer.metadata()});
    return writer.leftOut();
}

std::string gunzip(const fs::path& file) {
    gzFile in = gzopen(file.c_str(), "rb");
    EXPECT_NE(in, nullptr);
    if (in == nullptr) return {};
    std::string text;
    char buffer[1 << 16];
    int got;
    while ((got = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
    gzclose(in);
    return text;
}

// The format's reader on a data file: its exit status (0: every rule kept) and what it said.
struct CheckResult {
    int status;
    std::string said;
};
CheckResult checkFormat(const fs::path& table) {
    const fs::path said = table.string() + ".check";
    const std::string command = "python3 '" TRIVEXA_SOURCE_DIR "/tests/unit/gwas_ssf_check.py' '" + table.string() +
                                "' 2>'" + said.string() + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(said);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

bool haveFormatReader() { return std::system("python3 -c 'import yaml' 2>/dev/null") == 0; }

TEST(GwasSsf, ChromosomeNumbersOfTheFormat) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"1", 1},   {"22", 22}, {"01", 1},  {"X", 23}, {"x", 23},  {"23", 23}, {"XY", 23}, {"25", 23},
        {"Y", 24},  {"24", 24}, {"MT", 25}, {"26", 25}, {"0", 0},  {"27", 0},  {"chr1", 0}, {"", 0},
        {"-1", 0},  {"1a", 0}};
    for (const auto& [code, number] : cases) EXPECT_EQ(ssfChromosome(code), number) << code;
}

// Rows out of order with X under three codes, a missing fit, an unknown allele and rows the format
// has no place for: the table is sorted, ties in the order added, and keeps the format's rules.
TEST(GwasSsf, TableSortedWithMissingValues) {
    TempDir dir;
    std::vector<SsfRow> rows = {row("2", 500, "rs5"), row("1", 900, "rs9a"), row("X", 100, "rsX100"),
                                row("23", 50, "rsX50"), row("XY", 75, "rsPar75"), row("1", 900, "rs9b"),
                                row("0", 10, "unplaced"), row("1", 0, "nowhere"), row("1", 20, "rs2", kNaN, 7)};
    rows.back().standardError = kNaN;
    rows.back().oddsRatio = rows.back().ciLower = rows.back().ciUpper = kNaN;
    rows[0].otherAllele = "0";
    rows[0].pValue = 1e-300;
    EXPECT_EQ(writeTable(dir.path(), rows), 2u);
    const std::string expected = std::string(kHeader) +
        "1\t20\tA\tG\t#NA\t#NA\t0.125\t0.0455\trs2\t#NA\t#NA\t#NA\t7\n"
        "1\t900\tA\tG\t0.5\t0.25\t0.125\t0.0455\trs9a\t1.64872\t1.01005\t2.69123\t100\n"
        "1\t900\tA\tG\t0.5\t0.25\t0.125\t0.0455\trs9b\t1.64872\t1.01005\t2.69123\t100\n"
        "2\t500\tA\t#NA\t0.5\t0.25\t0.125\t1e-300\trs5\t1.64872\t1.01005\t2.69123\t100\n"
        "23\t50\tA\tG\t0.5\t0.25\t0.125\t0.0455\trsX50\t1.64872\t1.01005\t2.69123\t100\n"
        "23\t75\tA\tG\t0.5\t0.25\t0.125\t0.0455\trsPar75\t1.64872\t1.01005\t2.69123\t100\n"
        "23\t100\tA\tG\t0.5\t0.25\t0.125\t0.0455\trsX100\t1.64872\t1.01005\t2.69123\t100\n";
    EXPECT_EQ(gunzip(dir / "study.gwas-ssf.tsv.gz"), expected);
    EXPECT_FALSE(fs::exists(dir / "study"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "only the table and its metadata are left";
    if (!haveFormatReader()) GTEST_SKIP() << "python3 with yaml (Debian: python3-yaml) is not installed";
    const CheckResult check = checkFormat(dir / "study.gwas-ssf.tsv.gz");
    EXPECT_EQ(check.status, 0) << check.said;
    const std::string meta = dir.read("study.gwas-ssf.tsv.gz-meta.yaml");
    EXPECT_NE(meta.find("data_file_name: 'study.gwas-ssf.tsv.gz'\n"), std::string::npos) << meta;
    EXPECT_NE(meta.find("  - sample_size: 100\n"), std::string::npos) << meta;
}

// Enough rows out of order for several runs of the merge: the same table, byte for byte, as from the
// rows in order, which are streamed (and whose order the first test's reader checks); an empty table
// is the header alone.
TEST(GwasSsf, MergedRunsEqualStreamedTable) {
    TempDir sorted, reversed, empty;
    std::vector<SsfRow> rows;
    // About 80 bytes a row: three runs of the merge.
    for (std::uint64_t k = 0; k < 450000; ++k) {
        rows.push_back(row(k < 300000 ? "1" : "X", 1 + k / 2, "snp" + std::to_string(k), double(k % 1000) / 1000));
        rows.back().standardError = 0.001 * double(k % 97 + 1);
    }
    writeTable(sorted.path(), rows);
    std::vector<SsfRow> backwards(rows.rbegin(), rows.rend());
    // Each pair at one position stays in the order added.
    for (std::size_t k = 0; k + 1 < backwards.size(); k += 2) std::swap(backwards[k], backwards[k + 1]);
    writeTable(reversed.path(), backwards);
    const std::string streamed = gunzip(sorted / "study.gwas-ssf.tsv.gz");
    EXPECT_EQ(std::count(streamed.begin(), streamed.end(), '\n'), 450001);
    EXPECT_TRUE(gunzip(reversed / "study.gwas-ssf.tsv.gz") == streamed);
    EXPECT_EQ(sorted.read("study.gwas-ssf.tsv.gz"), reversed.read("study.gwas-ssf.tsv.gz"));
    EXPECT_EQ(std::distance(fs::directory_iterator(reversed.path()), fs::directory_iterator()), 2)
        << "no run file is left";
    writeTable(empty.path(), {});
    EXPECT_EQ(gunzip(empty / "study.gwas-ssf.tsv.gz"), kHeader);
    if (!haveFormatReader()) GTEST_SKIP() << "python3 with yaml (Debian: python3-yaml) is not installed";
    const CheckResult check = checkFormat(empty / "study.gwas-ssf.tsv.gz");
    EXPECT_EQ(check.status, 0) << check.said;
}

// The format's reader itself finds each broken rule in a file that is otherwise right.
TEST(GwasSsf, FormatReaderFindsBrokenRules) {
    if (!haveFormatReader()) GTEST_SKIP() << "python3 with yaml (Debian: python3-yaml) is not installed";
    TempDir dir;
    writeTable(dir.path(), {row("1", 10, "rs1"), row("2", 20, "rs2")});
    const std::string good = gunzip(dir / "study.gwas-ssf.tsv.gz");
    const std::string meta = dir.read("study.gwas-ssf.tsv.gz-meta.yaml");
    const std::string line1 = "1\t10\tA\tG\t0.5\t0.25\t0.125\t0.0455\trs1\t1.64872\t1.01005\t2.69123\t100\n";
    const std::string line2 = "2\t20\tA\tG\t0.5\t0.25\t0.125\t0.0455\trs2\t1.64872\t1.01005\t2.69123\t100\n";
    ASSERT_EQ(good, kHeader + line1 + line2);
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    struct Broken {
        std::string table;
        std::string said;  // a piece of the reader's message
    };
    const std::vector<Broken> tables = {
        {kHeader + line2 + line1, "not sorted by chromosome and position"},
        {kHeader + replaced(line1, "0.5\t", "NA\t") + line2, "beta is NA; a missing value is #NA"},
        {kHeader + line1 + replaced(line2, "2\t20", "X\t20"), "chromosome X is not 1 to 25"},
        {replaced(good, "beta\tstandard_error", "standard_error\tbeta"), "the mandatory columns in order"},
        {kHeader + replaced(line1, "\t100\n", "\n") + line2, "12 fields for 13 columns"},
        {kHeader + replaced(line1, "0.0455", "1.5") + line2, "p_value: 1.5 is outside [0, 1]"},
        {kHeader + replaced(line1, "0.125", "high") + line2, "'high' is not a number"},
        {kHeader + replaced(line1, "1\t10", "1\t0") + line2, "base_pair_location 0 is not a whole number above 0"},
        {kHeader + replaced(line1, "\tA\tG", "\tA\tI") + line2, "other_allele I is not [ACGT]+"},
        {kHeader + line1 + replaced(line2, "\t100\n", "\t100.5\n"), "n 100.5 is not a whole number"}};
    for (const auto& [text, said] : tables) {
        // Written with the metadata's name and checksum put right, so that only the table's rule is
        // broken.
        const fs::path file = dir / "broken.tsv.gz";
        gzFile out = gzopen(file.c_str(), "wb");
        gzwrite(out, text.data(), unsigned(text.size()));
        gzclose(out);
        std::string fixed = replaced(meta, "'study.gwas-ssf.tsv.gz'\n", "'broken.tsv.gz'\n");
        const std::string command = "md5sum '" + file.string() + "' > '" + file.string() + ".md5'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string md5 = dir.read("broken.tsv.gz.md5").substr(0, 32);
        const std::size_t at = fixed.find("data_file_md5sum: ") + 18;
        fixed.replace(at, 32, md5);
        dir.write("broken.tsv.gz-meta.yaml", fixed);
        const CheckResult check = checkFormat(file);
        EXPECT_EQ(check.status, 1) << said;
        EXPECT_NE(check.said.find(said), std::string::npos) << check.said;
    }
    // The metadata's own rules: a checksum of another file, a key outside the schema.
    dir.write("study.gwas-ssf.tsv.gz-meta.yaml", replaced(meta, "is_harmonised: false\n", "is_harmonised: false\nbuild: 37\n"));
    EXPECT_NE(checkFormat(dir / "study.gwas-ssf.tsv.gz").said.find("metadata key build is not in the format's schema"),
              std::string::npos);
    std::string wrongSum = meta;
    const std::size_t at = wrongSum.find("data_file_md5sum: ") + 18;
    wrongSum[at] = wrongSum[at] == '0' ? '1' : '0';
    dir.write("study.gwas-ssf.tsv.gz-meta.yaml", wrongSum);
    EXPECT_NE(checkFormat(dir / "study.gwas-ssf.tsv.gz").said.find("is not the file's"), std::string::npos);
}

}  // namespace
