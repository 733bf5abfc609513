/*
 * Gathers the genotype codes of each trio while the output .bed is made and later turns them into
 * the lines of the info file. beginCollection lays out the code store and notes where each trio's
 * members stand in the input, so it must come before any collecting. write then only reads what
 * was gathered, and finds rows by a trio's index, so it needs the same trios in the same order.
 * Without genotype columns it uses no codes and the lines hold just the four leading columns.
 */
#include "output/info_file.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "core/bed_format.h"
#include "core/report.h"
#include "output/ordered_writer.h"

namespace trivexa {

void InfoFile::describe() const {
    if (!infoFileWanted(options_)) return;
    report("\nInfo file: ");
    report(options_.infoFileName);
    report("\n");
    report("          Column 1: family ID\n");
    report("          Column 2: individual ID\n");
    report("          Column 3: corresponding case ID\n");
    report("          Column 4: pseudocontrol set ID\n");
}

void InfoFile::describeColumns(std::uint64_t snpsPerBlock) const {
    if (!collects()) return;
    // One block of two columns per SNP for each person, after the four leading columns.
    const char* labels[3];
    int blocks = 0;
    if (options_.infoFather) labels[blocks++] = "father";
    if (options_.infoMother) labels[blocks++] = "mother";
    labels[blocks++] = "child/pseudocontrol";
    for (int k = 1; k <= blocks; ++k) {
        // With 10 SNPs and both parents the ranges are 5-24, 25-44 and 45-64; with one parent left
        // out, the child's block moves up to 25-44.
        const std::uint64_t first = 4 + 2 * snpsPerBlock * std::uint64_t(k - 1) + 1;
        const std::uint64_t last = 4 + 2 * snpsPerBlock * std::uint64_t(k);
        report("          Columns " + std::to_string(first) + "-" + std::to_string(last) + ": " + labels[k - 1] +
               " genotype info\n");
    }
}

void InfoFile::beginCollection(const Trios& trios, std::uint32_t snps, bool keepPseudocontrols) {
    const std::uint32_t pseudocontrols = mostPseudocontrols(trios);
    snps_ = snps;
    keepsPseudocontrols_ = keepPseudocontrols;
    // Each trio gets as many rows as the one with the most pseudocontrols needs, so that a row is
    // found by multiplication; a trio with fewer leaves its last rows unused. With at most 3 kept,
    // that is 6 rows.
    rowsPerTrio_ = kFirstPseudocontrol + (keepPseudocontrols ? pseudocontrols : 0);
    codes_ = InfoCodes(trios.size(), rowsPerTrio_, snps);
    memberPositions_.clear();
    memberPositions_.reserve(3 * trios.size());
    for (const Trio& trio : trios)
        memberPositions_.insert(memberPositions_.end(),
                                {trio.father->recordIndex, trio.mother->recordIndex, trio.child->recordIndex});
}

void InfoFile::collectMembers(const unsigned char* blocks, std::size_t count, std::size_t blockSize,
                              std::uint32_t firstSnpIndex) {
    const std::size_t trios = memberPositions_.size() / 3;
    // Trio by trio, so that each trio's rows are written in one stretch, and four SNPs to a byte.
    for (std::size_t t = 0; t < trios; ++t)
        for (unsigned member = 0; member < 3; ++member) {
            const std::uint32_t position = memberPositions_[3 * t + member];
            const auto code = [&](std::size_t b) { return codeAt(blocks + b * blockSize, position); };
            // A chunk may begin and end inside a byte. With firstSnpIndex 6 and count 9, SNPs 6
            // and 7 are set singly, 8 to 11 go in as one byte, and 12 to 14 are set singly again,
            // leaving a byte for the next chunk to complete.
            std::size_t b = 0;
            std::uint32_t snpIndex = firstSnpIndex;
            // A byte that an earlier chunk began is completed code by code.
            for (; b < count && placeInByte(snpIndex) != 0; ++b, ++snpIndex)
                codes_.set(t, kFather + member, snpIndex, code(b));
            unsigned char* row = codes_.row(t, kFather + member);
            // The whole byte is assigned, not added to, which is right only because none of its
            // four places has been set yet.
            for (; b + 4 <= count; b += 4, snpIndex += 4)
                row[byteOfPosition(snpIndex)] = static_cast<unsigned char>(
                    code(b) | placeCodes(code(b + 1), 1) | placeCodes(code(b + 2), 2) | placeCodes(code(b + 3), 3));
            for (; b < count; ++b, ++snpIndex) codes_.set(t, kFather + member, snpIndex, code(b));
        }
}

// Fills `lines` with pointers, not copies. Rows made into `madeRows` are overwritten by the
// worker's next trio, so the lines must be turned into text before the next call.
void InfoFile::linesOf(std::size_t t, const Trio& source, const Writing& writing, unsigned char* const* madeRows,
                       TrioLines& lines) const {
    const std::size_t pseudocontrols = source.pseudocontrolTotal;
    lines.familyId = source.familyId;
    lines.caseId = source.childId;
    lines.setNumber = source.setNumber;
    // Under CEPG the pseudocontrols after the first group stand for the exchanged parents.
    lines.firstExchanged =
        options_.cepg ? std::min<std::size_t>(numberOf(options_.pseudocontrolsPerTrio), pseudocontrols) : pseudocontrols;
    // The null entries still count: the line writer takes the number of pseudocontrol lines from
    // this vector's size, even when there are no codes to show.
    lines.pseudocontrols.assign(pseudocontrols, nullptr);
    if (!collects()) return;
    lines.father = codes_.row(t, kFather);
    lines.mother = codes_.row(t, kMother);
    lines.child = codes_.row(t, kChild);
    if (keepsPseudocontrols_) {
        for (std::size_t k = 0; k < pseudocontrols; ++k)
            lines.pseudocontrols[k] = codes_.row(t, kFirstPseudocontrol + unsigned(k));
        return;
    }
    writing.pseudocontrolRows(source, lines.father, lines.mother, lines.child, snps_, madeRows);
    for (std::size_t k = 0; k < pseudocontrols; ++k) lines.pseudocontrols[k] = madeRows[k];
}

bool InfoFile::write(std::ostream& out, const Trios& trios, const Writing& writing) const {
    const std::uint32_t snps = collects() ? snps_ : 0;
    const GenotypeTexts texts(alleleNames_, snps);
    const std::size_t rowBytes = bedBlockSize(snps);
    const std::uint32_t mostPseudocontrols = trivexa::mostPseudocontrols(trios);

    // Groups of whole trios of about `groupBytes` of text each.
    const std::size_t blocks = std::size_t(options_.infoFather) + std::size_t(options_.infoMother) + collects();
    // An upper estimate, with 64 bytes for the leading columns of a line. For 3 pseudocontrols,
    // both parents, 1000 SNPs and texts of 4 bytes it is 4 * (64 + 12000) = 48256, so 2 MiB hold
    // 43 trios. A trio larger than a group still gets a group of its own.
    const std::size_t trioBytes = (1 + std::size_t(mostPseudocontrols)) * (64 + blocks * snps * texts.longest());
    const std::size_t triosPerGroup = std::max<std::size_t>(1, writing.groupBytes / trioBytes);

    OrderedWriter writer;
    writer.groups = (trios.size() + triosPerGroup - 1) / triosPerGroup;
    writer.threads = writing.threads;
    writer.slotBytes = triosPerGroup * trioBytes + GenotypeTexts::kSlack;
    writer.newMaker = [&]() -> std::function<void(std::size_t, TextBuffer&)> {
        // Each worker's own line writer and the rows of the pseudocontrols that it makes.
        struct Worker {
            InfoLineWriter writer;
            std::vector<unsigned char> rows;
            std::vector<unsigned char*> rowStarts;
            TrioLines lines;
        };
        // Shared because std::function may copy its callable: a copied Worker would have
        // `rowStarts` pointing into the rows of the one it was copied from.
        auto worker = std::make_shared<Worker>(Worker{InfoLineWriter(texts, options_.infoFather, options_.infoMother),
                                                      std::vector<unsigned char>(mostPseudocontrols * rowBytes),
                                                      {},
                                                      {}});
        for (std::uint32_t k = 0; k < mostPseudocontrols; ++k)
            worker->rowStarts.push_back(worker->rows.data() + k * rowBytes);
        return [&, worker](std::size_t group, TextBuffer& text) {
            const std::size_t end = std::min(trios.size(), (group + 1) * triosPerGroup);
            for (std::size_t t = group * triosPerGroup; t < end; ++t) {
                linesOf(t, trios[t], writing, worker->rowStarts.data(), worker->lines);
                worker->writer.append(text, worker->lines);
            }
        };
    };
    writer.afterGroup = [&](std::size_t written) {
        // The last group may be short: 100 trios in groups of 43 report 43, 86 and 100.
        if (writing.progress) writing.progress(std::min<std::uint64_t>(trios.size(), written * triosPerGroup));
    };
    return writer.run(out);
}

}  // namespace trivexa
