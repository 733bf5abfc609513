#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/bed_format.h"
#include "core/map_output.h"
#include "core/trio.h"
#include "output/ordered_writer.h"

namespace trivexa {

// The text of the info file's genotype columns, made at the speed of the disk: the genotypes are kept
// as their 2-bit codes, four to a byte, and the text of every code of every SNP is worked out once.

// The text of each code at each SNP: " NAME NAME" with the allele names of the code's two flags, or
// " 0 0" for the missing code.
class GenotypeTexts {
public:
    // The texts of `snps` SNPs; SNP index s is named with entry s of `alleleNames`, and a SNP without
    // an entry with "NoData " and "NoData".
    GenotypeTexts(const std::vector<AlleleNamePair>& alleleNames, std::uint32_t snps);

    std::uint32_t snps() const { return snps_; }
    // The longest text of one SNP.
    std::size_t longest() const { return longest_; }
    // Bytes that append() may write past the end of its text (their contents do not matter).
    static constexpr std::size_t kSlack = 8;

    // Writes the text of `code` at SNP index `snpIndex` at `out` and gives the end of it.
    char* append(char* out, std::uint32_t snpIndex, unsigned code) const {
        const std::size_t at = std::size_t(snpIndex) * 4 + code;
        if (!words_.empty()) {
            std::memcpy(out, &words_[at], 8);
        } else {
            std::memcpy(out, pool_.data() + offsets_[at], lengths_[at]);
        }
        return out + lengths_[at];
    }
    // The text of a whole row of codes (InfoCodes), SNP 0 first.
    char* appendRow(char* out, const unsigned char* codes) const {
        for (std::uint32_t s = 0; s < snps_; ++s) out = append(out, s, codeAt(codes, s));
        return out;
    }

private:
    std::uint32_t snps_;
    std::size_t longest_ = 0;
    // When every text has at most 8 bytes, each is kept as one word and written with one store;
    // otherwise the texts lie one after the other in `pool_`.
    std::vector<std::uint64_t> words_;
    std::string pool_;
    std::vector<std::size_t> offsets_;
    std::vector<std::uint32_t> lengths_;
};

// The 2-bit codes that an info file needs, SNP by SNP: for each trio a fixed number of rows (one per
// individual kept), each row the codes of every SNP packed as in a .bed block (SNP index s at position
// s: bits 2(s mod 4) of byte s / 4). A trio's rows lie together, so writing its lines reads one piece
// of memory.
class InfoCodes {
public:
    InfoCodes() = default;
    InfoCodes(std::size_t trios, unsigned rowsPerTrio, std::uint32_t snps)
        : rowsPerTrio_(rowsPerTrio), rowBytes_(bedBlockSize(snps)),
          codes_(trios * rowsPerTrio * rowBytes_, 0) {}

    // Puts `code` at SNP index `snpIndex` of a row; each place is set once.
    void set(std::size_t trio, unsigned row, std::uint32_t snpIndex, unsigned code) {
        addCodeAt(this->row(trio, row), snpIndex, code);
    }
    const unsigned char* row(std::size_t trio, unsigned row) const {
        return codes_.data() + (trio * rowsPerTrio_ + row) * rowBytes_;
    }
    unsigned char* row(std::size_t trio, unsigned row) { return codes_.data() + (trio * rowsPerTrio_ + row) * rowBytes_; }

private:
    unsigned rowsPerTrio_ = 0;
    std::size_t rowBytes_ = 0;
    std::vector<unsigned char> codes_;
};

// The lines of one trio: the case's, then one per pseudocontrol, each row of codes given (InfoCodes).
struct TrioLines {
    std::string_view familyId;
    std::string_view caseId;
    std::uint32_t setNumber = 0;
    const unsigned char* father = nullptr;
    const unsigned char* mother = nullptr;
    const unsigned char* child = nullptr;
    std::vector<const unsigned char*> pseudocontrols;
    // Under CEPG the pseudocontrols from this one on (from 0) stand for the trio with its parents
    // exchanged: their father block shows the mother's codes and their mother block the father's.
    std::size_t firstExchanged = 0;
};

// Writes the lines of trios into a buffer, the way an info file holds them.
class InfoLineWriter {
public:
    // Lines with a father block, a mother block, and the individual's own block when either is there.
    InfoLineWriter(const GenotypeTexts& texts, bool father, bool mother)
        : texts_(texts), father_(father), mother_(mother) {}

    // Appends the lines of `trio` to `out`.
    void append(TextBuffer& out, const TrioLines& trio);

private:
    const GenotypeTexts& texts_;
    bool father_;
    bool mother_;
    // The father's and the mother's blocks of the trio at hand, each made once for all its lines.
    TextBuffer fatherText_;
    TextBuffer motherText_;
};

}  // namespace trivexa
