#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "core/map_output.h"
#include "core/option_record.h"
#include "core/trio.h"
#include "output/info_text.h"

namespace trivexa {

// The info file of a run, all of it: its description in the parameter echo, the column ranges of its
// genotype blocks, the allele names it takes from the records of the output map, the genotypes it
// collects while the output .bed is made, and its writing.
//
// The genotypes are kept as 2-bit codes, four to a byte (InfoCodes): each trio's father's, mother's
// and case's at every SNP, and in an interaction run its pseudocontrols' too. A single-SNP run's
// pseudocontrols are made from their trio's codes when the file is written, by the same table as the
// .bed, so the memory is 6 bits per trio and SNP.
class InfoFile {
public:
    explicit InfoFile(const Options& options) : options_(options) {}

    // The rows of a trio's codes: father, mother, case, then pseudocontrol k (from 0) at
    // kFirstPseudocontrol + k when they are kept.
    static constexpr unsigned kFather = 0;
    static constexpr unsigned kMother = 1;
    static constexpr unsigned kChild = 2;
    static constexpr unsigned kFirstPseudocontrol = 3;

    // "\nInfo file: NAME\n" and the four leading columns, when an info file is wanted.
    void describe() const;
    // The column ranges of the genotype blocks, `snpsPerBlock` SNPs each, when it has genotype columns.
    void describeColumns(std::uint64_t snpsPerBlock) const;
    // The file has genotype columns, so allele names and genotypes are collected.
    bool collects() const { return infoHasGenotypeColumns(options_); }

    // A record of the output map: the k-th names the k-th genotype pair of every block (in an
    // interaction run the chosen SNPs in file order, one record for each choice).
    void mapRecord(const MapRecord& fields) {
        if (collects()) alleleNames_.push_back({fields[kAllele1], fields[kAllele2]});
    }

    // Makes room for the codes of `snps` SNPs of every trio, with rows for its pseudocontrols when
    // `keepPseudocontrols`.
    void beginCollection(const Trios& trios, std::uint32_t snps, bool keepPseudocontrols);
    // Collects the father's, mother's and case's codes of `count` consecutive input blocks of
    // `blockSize` bytes, the first of them SNP index `firstSnpIndex`.
    void collectMembers(const unsigned char* blocks, std::size_t count, std::size_t blockSize,
                        std::uint32_t firstSnpIndex);
    // Collects one code of a row, at SNP index `snpIndex`.
    void collect(std::size_t trio, unsigned row, std::uint32_t snpIndex, unsigned code) {
        codes_.set(trio, row, snpIndex, code);
    }

    // Makes the rows of a trio's pseudocontrols, one row pointer per pseudocontrol, from its father's,
    // mother's and case's rows of `snps` SNPs. Called on worker threads: it must only read shared state.
    using PseudocontrolRows =
        std::function<void(const Trio& trio, const unsigned char* father, const unsigned char* mother,
                           const unsigned char* child, std::uint32_t snps, unsigned char* const* pseudocontrols)>;
    struct Writing {
        unsigned threads = 1;
        // Makes the rows of pseudocontrols that are not kept; needed when they are collected but not kept
        // (a single-SNP run).
        PseudocontrolRows pseudocontrolRows;
        // Called after each group of trios is written, with the trios written so far.
        std::function<void(std::uint64_t trios)> progress;
        // About the text of one group of trios: enough to keep the writes large, little enough that the
        // groups in flight take little memory.
        std::size_t groupBytes = std::size_t(2) << 20;
    };
    // Writes the lines of every trio to `out`: the case's line, then one per pseudocontrol. False when
    // a write failed; the writing stops there.
    bool write(std::ostream& out, const Trios& trios, const Writing& writing) const;

private:
    // The lines of trio `t`: its IDs and its rows of codes, the pseudocontrols' made into `madeRows`
    // when they are not kept.
    void linesOf(std::size_t t, const Trio& source, const Writing& writing, unsigned char* const* madeRows,
                 TrioLines& lines) const;

    const Options& options_;
    std::vector<AlleleNamePair> alleleNames_;
    std::uint32_t snps_ = 0;
    bool keepsPseudocontrols_ = false;
    unsigned rowsPerTrio_ = 0;
    InfoCodes codes_;
    // Positions of each trio's father, mother and case in the input blocks.
    std::vector<std::uint32_t> memberPositions_;
};

}  // namespace trivexa
