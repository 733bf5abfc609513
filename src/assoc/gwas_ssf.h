#pragma once

#include <cstdint>
#include <memory>
#include <string>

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

// Writes OUT.gwas-ssf.tsv.gz and OUT.gwas-ssf.tsv.gz-meta.yaml. Rows are added in the .bim's order,
// one per SNP; the table is sorted by chromosome and position. Both files are OutputFiles, so they
// appear only when the caller commits them.
class GwasSsfWriter {
public:
    GwasSsfWriter(const std::string& out, const SsfMeta& meta);
    ~GwasSsfWriter();
    GwasSsfWriter(const GwasSsfWriter&) = delete;
    GwasSsfWriter& operator=(const GwasSsfWriter&) = delete;

    void add(const SsfRow& row);
    // Writes both files out (still under their temporary names).
    void finish();
    OutputFile& table();
    OutputFile& metadata();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace trivexa::assoc
