#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/output_file.h"

namespace trivexa::assoc {

// One SNP's summary statistics as the GWAS Catalog's summary-statistics format takes them. A value
// that is missing is NaN (written "#NA").
struct SsfRow {
    std::string chromosome;  // the .bim's chromosome code
    std::uint64_t position = 0;  // the .bim's base-pair position
    std::string effectAllele;  // A1
    std::string otherAllele;   // A2
    double beta = 0;
    double standardError = 0;
    double effectAlleleFrequency = 0;
    double pValue = 0;
    std::string variantId;  // the .bim's SNP name
    double oddsRatio = 0;
    double ciLower = 0;
    double ciUpper = 0;
    std::uint64_t n = 0;  // matched sets in the test
};

// What the metadata file says of the analysis.
struct SsfMeta {
    std::string dataFileName;  // the table's final name without its folder
    std::string analysisSoftware;  // "trivexa-assoc v1.11"
    std::string model;             // e.g. "conditional logistic regression, additive"
    std::uint64_t matchedSets = 0;
};

// The format's number of a .bim chromosome code: 1 to 22 as they are, X (PLINK's 23) and its
// pseudo-autosomal part XY (25) 23, Y (24) 24, MT (26) 25; 0 for a code the format has no number for.
int ssfChromosome(std::string_view code);

// Writes OUT.gwas-ssf.tsv.gz and OUT.gwas-ssf.tsv.gz-meta.yaml (`out` is the prefix OUT). Rows are
// added in the .bim's order, one per SNP; the table is sorted by chromosome and position, rows of one
// place in the order added. Both files are OutputFiles, so they appear only when the caller commits
// them.
//
// Memory stays bounded whatever the number of SNPs: rows that arrive in the table's order (a sorted
// .bim, the usual case) are compressed as they come, on a thread of the writer's own, so that the
// compression overlaps the analysis; from the first row out of order on, rows are
// formatted into runs of a few megabytes, each sorted and kept compressed in a file without a name
// in the output's folder, and finish() merges them with the sorted beginning.
class GwasSsfWriter {
public:
    GwasSsfWriter(const std::string& out, const SsfMeta& meta);
    ~GwasSsfWriter();
    GwasSsfWriter(const GwasSsfWriter&) = delete;
    GwasSsfWriter& operator=(const GwasSsfWriter&) = delete;

    // False when the rows held so far could not be written out: the caller stops and reports a
    // failed write of table() once no other thread runs.
    bool add(const SsfRow& row);
    // Writes both files out (still under their temporary names).
    void finish();
    OutputFile& table();
    OutputFile& metadata();
    // Rows left out because the format has no place for them: a chromosome without a number in the
    // format (ssfChromosome gives 0) or position 0 (unknown).
    std::uint64_t leftOut() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace trivexa::assoc
