/*
 * Works out the text of every code at every SNP once, then builds the lines of a trio by copying
 * those texts. The table is only read after its construction, so the line writers of several
 * threads can share it, while each writer keeps its own buffers for the parents' blocks. Buffers
 * are first sized for the longest possible text, filled through a raw pointer and then cut to what
 * was written.
 */
#include "output/info_text.h"

#include <algorithm>

#include "core/report.h"

namespace trivexa {

GenotypeTexts::GenotypeTexts(const std::vector<AlleleNamePair>& alleleNames, std::uint32_t snps) : snps_(snps) {
    // A text made of these names has at least 14 bytes, so a single SNP without an entry puts the
    // whole table into the pooled form.
    static const AlleleNamePair noData{"NoData ", "NoData"};
    std::vector<std::string> texts;
    texts.reserve(std::size_t(snps) * 4);
    for (std::uint32_t s = 0; s < snps; ++s) {
        const AlleleNamePair& names = s < alleleNames.size() ? alleleNames[s] : noData;
        const std::string& allele1 = names[0];
        const std::string& allele2 = names[1];
        // The texts are stored in the order 4 * s + code, the index by which append() looks them
        // up.
        for (unsigned code = 0; code < 4; ++code) {
            const Genotype genotype = genotypeFromCode(code);
            if (genotype.isMissing()) {
                texts.emplace_back(" 0 0");
                continue;
            }
            const std::string& first = genotype.first ? allele2 : allele1;
            const std::string& second = genotype.second ? allele2 : allele1;
            std::string text(1, ' ');
            texts.push_back(text.append(first).append(1, ' ').append(second));
        }
    }
    for (const std::string& text : texts) longest_ = std::max(longest_, text.size());
    lengths_.reserve(texts.size());
    for (const std::string& text : texts) lengths_.push_back(std::uint32_t(text.size()));
    // append() copies all 8 bytes of a word but moves on by the text's length: " A G" advances 4,
    // and the next text overwrites the surplus. After the last text the surplus falls into the
    // slack.
    if (longest_ <= 8) {
        words_.resize(texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) std::memcpy(&words_[k], texts[k].data(), texts[k].size());
        return;
    }
    offsets_.reserve(texts.size());
    for (const std::string& text : texts) {
        // Offsets rather than pointers, since the pool may move while it grows.
        offsets_.push_back(pool_.size());
        pool_ += text;
    }
}

namespace {
// Makes `text` the block of one row of codes.
void rowText(const GenotypeTexts& texts, const unsigned char* codes, TextBuffer& text) {
    text.resize(std::size_t(texts.snps()) * texts.longest() + GenotypeTexts::kSlack);
    text.resize(std::size_t(texts.appendRow(text.data(), codes) - text.data()));
}

char* appendText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
char* appendText(char* out, const TextBuffer& text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
}  // namespace

void InfoLineWriter::append(TextBuffer& out, const TrioLines& trio) {
    const bool genotypes = father_ || mother_;
    // A pseudocontrol with exchanged parents shows each parent in the other's block.
    const bool exchanges = trio.firstExchanged < trio.pseudocontrols.size();
    const bool fatherShown = father_ || (mother_ && exchanges);
    const bool motherShown = mother_ || (father_ && exchanges);
    if (fatherShown) rowText(texts_, trio.father, fatherText_);
    if (motherShown) rowText(texts_, trio.mother, motherText_);

    // Room for the longest the lines can be.
    const std::string setNumber = toString(trio.setNumber);
    std::string suffix(1, ' ');
    suffix.append(trio.caseId).append(1, ' ').append(setNumber);
    std::string pseudocontrolIdStart;
    appendPseudocontrolIdStart(pseudocontrolIdStart, trio.caseId);
    const std::size_t lines = 1 + trio.pseudocontrols.size();
    const std::size_t ownBlock = genotypes ? std::size_t(texts_.snps()) * texts_.longest() : 0;
    // The 10 is room for the digits of a 32-bit number. Twice the longer parent block covers both
    // orders of the parents. The case's line fits the same bound as long as its ID is no longer
    // than the pseudocontrol ID's start plus those 10.
    const std::size_t longestLine = trio.familyId.size() + 1 + pseudocontrolIdStart.size() + 10 + suffix.size() +
                                    (fatherShown || motherShown ? 2 * std::max(fatherText_.size(), motherText_.size()) : 0) +
                                    ownBlock + 1;
    const std::size_t start = out.size();
    // All growth happens here, before `at` is taken: a later reallocation would leave it dangling.
    out.resize(start + lines * longestLine + GenotypeTexts::kSlack);
    char* at = out.data() + start;

    // The case's line.
    at = appendText(at, trio.familyId);
    *at++ = ' ';
    at = appendText(at, trio.caseId);
    at = appendText(at, suffix);
    if (father_) at = appendText(at, fatherText_);
    if (mother_) at = appendText(at, motherText_);
    if (genotypes) at = texts_.appendRow(at, trio.child);
    *at++ = '\n';

    for (std::size_t k = 0; k < trio.pseudocontrols.size(); ++k) {
        const bool exchanged = k >= trio.firstExchanged;
        at = appendText(at, trio.familyId);
        *at++ = ' ';
        at = appendText(at, pseudocontrolIdStart);
        at = appendText(at, std::to_string(k + 1));
        at = appendText(at, suffix);
        if (father_) at = appendText(at, exchanged ? motherText_ : fatherText_);
        if (mother_) at = appendText(at, exchanged ? fatherText_ : motherText_);
        // Only the parents' blocks are exchanged; the individual's own block comes from its own
        // row.
        if (genotypes) at = texts_.appendRow(at, trio.pseudocontrols[k]);
        *at++ = '\n';
    }
    out.resize(std::size_t(at - out.data()));
}

}  // namespace trivexa
