#include "generate/generation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <ios>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/bed_errors.h"
#include "core/bed_format.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "generate/bed_writer.h"
#include "generate/block_pipeline.h"
#include "generate/genotype_tables.h"
#include "generate/progress.h"
#include "generate/two_snp_rules.h"
#include "output/family_records.h"
#include "output/info_file.h"

// Stage 3: the output family file, the output genotype file SNP block by SNP block, the info file and
// the counts.
//
// A single-SNP run turns chunks of input blocks into output blocks on worker threads by table look-up
// (generate/genotype_tables.h, generate/block_pipeline.h): no virtual call, allocation or per-code
// stream access in the loop. An interaction run reads only the two blocks it needs and turns their codes
// into the two output blocks by the interaction rule.

namespace trivexa {
namespace {

// The rows of a trio's pseudocontrols for the info file, from its father's, mother's and case's rows,
// by the run's tables: the codes that the kernel writes to the .bed. At a chromosome X SNP (SNP index k
// is on X when `chromosomeX` holds SNP number k + 1) the trio's table of X, chosen by its case's sex.
InfoFile::PseudocontrolRows pseudocontrolRowsOf(const RuleTables& tables, const SnpRanges& chromosomeX,
                                                std::uint32_t snps) {
    // Per byte of a row, which of its four SNPs are on X.
    std::vector<unsigned char> onX;
    if (!chromosomeX.empty()) {
        onX.assign(bedBlockSize(snps), 0);
        for (std::uint32_t snpIndex = 0; snpIndex < snps; ++snpIndex)
            if (chromosomeX.contains(snpIndex + 1))
                onX[byteOfPosition(snpIndex)] |= static_cast<unsigned char>(1u << placeInByte(snpIndex));
    }
    return [tables, onX](const Trio& trio, const unsigned char* father, const unsigned char* mother,
                         const unsigned char* child, std::uint32_t snps, unsigned char* const* rows) {
        const unsigned pseudocontrols = tables.codesPerTrio() - 1;
        const OneSnpTable& autosomal = tables[Inheritance::Autosomal];
        const OneSnpTable& x = tables[inheritanceOf(true, trio.child->sex)];
        for (std::size_t byte = 0; byte < bedBlockSize(snps); ++byte) {
            std::uint64_t out[8] = {};
            for (unsigned j = 0; j < 4; ++j) {
                const OneSnpTable& table = !onX.empty() && (onX[byte] >> j & 1u) ? x : autosomal;
                const std::uint64_t word = table.words[tripleIndex(unsigned(codesIn(father[byte], j, 1)),
                                                                   unsigned(codesIn(mother[byte], j, 1)),
                                                                   unsigned(codesIn(child[byte], j, 1)))];
                for (unsigned k = 0; k < pseudocontrols; ++k) out[k] |= placeCodes(codesIn(word, k + 1, 1), j);
            }
            for (unsigned k = 0; k < pseudocontrols; ++k) rows[k][byte] = static_cast<unsigned char>(out[k]);
        }
    };
}

// The workers that pay off for a run of `chunks` chunks, at most `threads`. Each worker brings chunk
// buffers of its own, which cost more to set up than the work of a chunk or two that it would share (a
// run of many families and few SNPs has few large chunks: 1,000,000 trios x 10 SNPs are 10 chunks,
// done in 32 ms by the calling thread alone, 39 ms by two workers, 41 ms by ten), so a run gets a
// worker for every kChunksPerWorker chunks, and none below that. The output does not depend on it.
unsigned usefulWorkers(unsigned threads, std::uint64_t chunks) {
    constexpr std::uint64_t kChunksPerWorker = 4;
    return unsigned(std::min<std::uint64_t>(threads, chunks / kChunksPerWorker));
}

// The input .bed opened a second time for reading at any position, when it is a regular file: the
// workers then read their chunks at once. fd is -1 for any other input (a pipe), which is read in order
// through the run's stream.
struct PositionalInput {
    int fd = -1;
    std::uint64_t start = 0;  // the place of the first block, after the header

    explicit PositionalInput(PedigreeData& data) {
        const std::string name = inputFileSet(data.options.inputFileName).genotypeFileName;
        struct stat status;
        // A name looked at before it is opened: opening a named pipe a second time would take its data.
        if (::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
        const std::streamoff at = data.bedInput.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
        if (at < 0) return;
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        start = std::uint64_t(at);
    }
    ~PositionalInput() {
        if (fd >= 0) ::close(fd);
    }
    PositionalInput(const PositionalInput&) = delete;
    PositionalInput& operator=(const PositionalInput&) = delete;
};

// The driver of a single-SNP run: worker threads turn chunks of whole input blocks into output blocks
// with the kernel, and the output blocks are written in SNP order (generate/block_pipeline.h). A short
// input ends the run after the output of every complete block before the first incomplete one. The
// info genotypes are collected in SNP order as each chunk is written. Each SNP takes the autosomal
// table or, on chromosome X, every trio its table of X.
void singleSnpRun(PedigreeData& data, const RuleTables& tables, OutputFile& bedFile, InfoFile& info,
                  ProgressLine& progress) {
    std::ostream& bedOutput = bedFile.stream();
    const std::size_t blockSize = bedBlockSize(data.pedigrees.recordCount());
    // Blocks of no individuals take no bytes: there is nothing to read and, without subjects, no trio.
    if (blockSize == 0) return;

    Trios& trios = data.trioList.trios;
    const bool collectInfo = info.collects();
    if (collectInfo) info.beginCollection(trios, data.numberOfSnps, false);
    const SnpRanges& chromosomeX = data.chromosomeXSnps;

    // A family-file subject's code sits at the position of its record index in every block.
    std::vector<TrioRecords> records;
    records.reserve(trios.size());
    // The parents and case of a trio stand far apart in a family file in no order: those of a trio some
    // way ahead are fetched while this one is read.
    constexpr std::size_t kAhead = 8;
    for (std::size_t t = 0; t < trios.size(); ++t) {
        if (t + kAhead < trios.size()) {
            const Trio& ahead = trios[t + kAhead];
            __builtin_prefetch(ahead.father);
            __builtin_prefetch(ahead.mother);
            __builtin_prefetch(ahead.child);
        }
        const Trio& trio = trios[t];
        records.push_back({trio.father->recordIndex, trio.mother->recordIndex, trio.child->recordIndex,
                           inheritanceOf(true, trio.child->sex)});
    }
    const OneSnpKernel kernel(tables, records, blockSize, !chromosomeX.empty());

    BlockPipeline pipeline;
    pipeline.inputBlockSize = blockSize;
    pipeline.outputBlockSize = kernel.outputBlockSize();
    pipeline.inputSlack = OneSnpKernel::kInputSlack;
    pipeline.threads = usefulWorkers(workerThreads(data.options), pipeline.chunksOf(data.numberOfSnps));
    pipeline.scratchSize = kernel.scratchSize();
    // Block `index` (from 0) is SNP number index + 1.
    pipeline.transform = [&kernel, &chromosomeX](std::uint64_t index, const unsigned char* block, unsigned char* out,
                                                 unsigned char* scratch) {
        kernel.run(block, out, scratch, chromosomeX.contains(std::uint32_t(index + 1)));
    };
    pipeline.afterChunk = [&](const unsigned char* blocks, std::size_t count, std::uint64_t written) {
        if (collectInfo) info.collectMembers(blocks, count, blockSize, std::uint32_t(written - count));
        progress.update(written);
    };
    // The whole output's disk space first: a full disk ends the run here, before any work.
    bedFile.reserve(3 + std::uint64_t(data.numberOfSnps) * pipeline.outputBlockSize);
    const PositionalInput positional(data);
    const BlockPipeline::Result result =
        positional.fd >= 0
            ? pipeline.run(BlockPipeline::fileReader(positional.fd), positional.start, bedOutput, data.numberOfSnps)
            : pipeline.run(*data.bedInput.rdbuf(), bedOutput, data.numberOfSnps);
    // A write that fails (a full disk) stops the run at the chunk where it happened, not after the
    // whole input has been read; so does a read that fails or meets the end of the input.
    if (result.writeFailed) bedFile.failWrite();
    if (result.readFailed || result.blocksWritten < data.numberOfSnps) failBedRead();
}

// Reads the block of SNP number `snpNumber` of an input whose first block starts at `start`.
void readBlockAt(std::streambuf& bedInput, std::streamoff start, std::uint32_t snpNumber,
                 std::vector<unsigned char>& block) {
    const std::streamoff offset = start + std::streamoff(snpNumber - 1) * std::streamoff(block.size());
    if (bedInput.pubseekpos(offset, std::ios::in) != std::streampos(offset) ||
        bedInput.sgetn(reinterpret_cast<char*>(block.data()), std::streamsize(block.size())) !=
            std::streamsize(block.size()))
        failBedRead();
}

// The reading of readInteractionBlocks. A file buffer reports a failed read by throwing (where a
// stream's read would only set its bad state), which readInteractionBlocks turns into the read error.
std::array<std::vector<unsigned char>, 2> readBlocksOf(std::streambuf& bedInput, const PedigreeData& data,
                                                       std::size_t blockSize) {
    // A block that is never read holds missing codes.
    std::array<std::vector<unsigned char>, 2> blocks;
    blocks.fill(std::vector<unsigned char>(blockSize, kMissingCodes));
    const std::uint32_t snp1 = data.interactionSnp1;
    const std::uint32_t snp2 = data.interactionSnp2;
    std::size_t next = 0;  // the block the next chosen SNP goes to
    const auto chosen = [&](std::uint32_t snp) { return snp == snp1 || snp == snp2; };
    const auto kept = [&] {
        if (snp1 == snp2) blocks[1] = blocks[0];
        next = 1;
    };

    const std::streamoff start = bedInput.pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streamoff end = start < 0 ? -1 : std::streamoff(bedInput.pubseekoff(0, std::ios::end, std::ios::in));
    if (start < 0 || end < 0) {
        // An input that cannot be positioned is walked block by block.
        std::vector<unsigned char> skipped(blockSize);
        for (std::uint32_t snp = 1; snp <= data.numberOfSnps; ++snp) {
            std::vector<unsigned char>& block = chosen(snp) ? blocks[next] : skipped;
            if (bedInput.sgetn(reinterpret_cast<char*>(block.data()), std::streamsize(blockSize)) !=
                std::streamsize(blockSize))
                failBedRead();
            if (chosen(snp)) kept();
        }
        return blocks;
    }
    if (std::uint64_t(end - start) < std::uint64_t(data.numberOfSnps) * blockSize) failBedRead();
    // The chosen SNPs in file order, each once.
    std::vector<std::uint32_t> inFileOrder{std::min(snp1, snp2)};
    if (snp1 != snp2) inFileOrder.push_back(std::max(snp1, snp2));
    for (const std::uint32_t snp : inFileOrder) {
        if (snp < 1 || snp > data.numberOfSnps) continue;
        readBlockAt(bedInput, start, snp, blocks[next]);
        kept();
    }
    return blocks;
}
}  // namespace

std::array<std::vector<unsigned char>, 2> readInteractionBlocks(std::streambuf& bedInput, const PedigreeData& data,
                                                                std::size_t blockSize) {
    try {
        return readBlocksOf(bedInput, data, blockSize);
    } catch (const std::ios_base::failure&) {
        failBedRead();
    }
}

namespace {

// The driver of an interaction run: the two output blocks from the two input blocks, trio by trio
// through the interaction rule. The second block is built beside the first and written after it.
void interactionRun(PedigreeData& data, std::ostream& bedOutput, InfoFile& info) {
    const std::size_t blockSize = bedBlockSize(data.pedigrees.recordCount());
    // Without subjects there is nothing to read and no trio.
    if (blockSize == 0) return;
    const std::array<std::vector<unsigned char>, 2> blocks =
        readInteractionBlocks(*data.bedInput.rdbuf(), data, blockSize);
    const bool collectInfo = info.collects();
    // The blocks' SNPs in file order, each on chromosome X or not.
    const bool firstOnX = data.chromosomeXSnps.contains(std::min(data.interactionSnp1, data.interactionSnp2));
    const bool secondOnX = data.chromosomeXSnps.contains(std::max(data.interactionSnp1, data.interactionSnp2));

    Trios& trios = data.trioList.trios;
    // The info file keeps every individual's codes of the two SNPs: the pair of the SNP met first in the
    // file, then the other.
    if (collectInfo) {
        info.beginCollection(trios, 2, true);
        info.collectMembers(blocks[0].data(), 1, blockSize, 0);
        info.collectMembers(blocks[1].data(), 1, blockSize, 1);
    }
    std::ostringstream secondBlock;
    BedWriter first(bedOutput);
    BedWriter second(secondBlock);
    const auto codesAt = [](const std::vector<unsigned char>& block, const Trio& trio) {
        return TrioCodes{codeAt(block.data(), trio.father->recordIndex), codeAt(block.data(), trio.mother->recordIndex),
                         codeAt(block.data(), trio.child->recordIndex)};
    };
    for (std::size_t t = 0; t < trios.size(); ++t) {
        const TrioCodes codes1 = codesAt(blocks[0], trios[t]);
        const TrioCodes codes2 = codesAt(blocks[1], trios[t]);
        const std::int32_t sex = trios[t].child->sex;
        const TwoSnpPseudocontrols pseudocontrols = twoSnpPseudocontrols(
            codes1, codes2, data.options.cepg, inheritanceOf(firstOnX, sex), inheritanceOf(secondOnX, sex));
        first.appendCode(codes1.child);
        second.appendCode(codes2.child);
        for (std::size_t k = 0; k < pseudocontrols.count; ++k) {
            first.appendCode(pseudocontrols.pairs[k].first);
            second.appendCode(pseudocontrols.pairs[k].second);
            if (collectInfo) {
                info.collect(t, InfoFile::kFirstPseudocontrol + unsigned(k), 0, pseudocontrols.pairs[k].first);
                info.collect(t, InfoFile::kFirstPseudocontrol + unsigned(k), 1, pseudocontrols.pairs[k].second);
            }
        }
    }
    first.endBlock();
    second.endBlock();
    const std::string secondBytes = secondBlock.str();
    bedOutput.write(secondBytes.data(), std::streamsize(secondBytes.size()));
}

// A genotype file read through a pipe has no size that the first stage could compare: bytes after its
// last block are found here, once every block has been read, and counted to the pipe's end.
void checkNothingAfterLastBlock(PedigreeData& data) {
    std::error_code error;
    if (!std::filesystem::is_fifo(inputFileSet(data.options.inputFileName).genotypeFileName, error)) return;
    std::streambuf& bedInput = *data.bedInput.rdbuf();
    std::uint64_t after = 0;
    std::vector<char> chunk(std::size_t(1) << 16);
    try {
        while (const std::streamsize got = bedInput.sgetn(chunk.data(), std::streamsize(chunk.size())))
            after += std::uint64_t(got);
    } catch (const std::ios_base::failure&) {
        failBedRead();
    }
    if (after == 0) return;
    const std::uint64_t expected = 3 + std::uint64_t(data.numberOfSnps) * bedBlockSize(data.pedigrees.recordCount());
    failBedLength(expected, expected + after);
}

}  // namespace

void createPseudocontrols(PedigreeData& data, OutputFiles& outputs, InfoFile& info) {
    std::ofstream& famOutput = outputs.family().stream();
    // As for the info file below, a few workers make the records faster than they are written.
    writeFamilyRecords(data.trioList.trios, famOutput, std::min<std::uint32_t>(workerThreads(data.options), 8));
    outputs.family().close();

    // One progress line for the SNP loop and the info file.
    ProgressLine progress(data.numberOfSnps);
    std::ofstream& bedOutput = outputs.genotypes().stream();
    const char header[3] = {char(kBedMagic0), char(kBedMagic1), char(kBedSnpMajor)};
    bedOutput.write(header, 3);
    const bool interaction = interactionMode(data.options);
    // A single-SNP run's tables, for the .bed and the info file's pseudocontrols alike; an interaction
    // run has its own rule and none.
    std::optional<RuleTables> tables;
    if (!interaction) tables.emplace(data.options.pseudocontrolsPerTrio, data.options.cepg);
    if (interaction) interactionRun(data, bedOutput, info);
    else singleSnpRun(data, *tables, outputs.genotypes(), info, progress);
    checkNothingAfterLastBlock(data);
    outputs.genotypes().close();

    if (infoFileWanted(data.options)) {
        // A single-SNP run's pseudocontrols get the codes of the .bed, by the same table.
        const Trios& trios = data.trioList.trios;
        InfoFile::Writing writing;
        // A few workers already make the text faster than it is written; more would only hold more
        // groups of text in memory.
        writing.threads = std::min<std::uint32_t>(workerThreads(data.options), 8);
        if (tables) writing.pseudocontrolRows = pseudocontrolRowsOf(*tables, data.chromosomeXSnps, data.numberOfSnps);
        progress.startPhase(trios.size(), {"Info file: ", "trio", "trios"});
        writing.progress = [&progress](std::uint64_t written) { progress.update(written); };
        const bool written = info.write(outputs.info().stream(), trios, writing);
        progress.erase();
        if (!written) outputs.info().failWrite();
        outputs.info().close();
    }
    progress.erase();
    reportCounts(data.trioList);
}

}  // namespace trivexa
