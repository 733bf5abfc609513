#include "generate/generation.h"

#include <algorithm>
#include <vector>

#include "core/bed_format.h"
#include "core/output_files.h"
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
// stream access in the loop. An interaction run reads only the two blocks it needs.

namespace trivexa {
namespace {

// The input .bed ended before a block that is needed.
[[noreturn]] void bedReadError() { fail("Error: something is up with reading the binary (.bed) SNP file!\n"); }

// Stores the codes of one input block in every family-file subject, in family-file order.
void storeBlock(const std::vector<Subject*>& subjects, const unsigned char* block, std::int32_t snp) {
    for (std::size_t k = 0; k < subjects.size(); ++k) {
        const Genotype genotype = genotypeFromCode(codeAt(block, std::uint32_t(k)));
        subjects[k]->setGenotype(genotype.first, genotype.second, snp);
    }
}

// Gives the members and pseudocontrols of every trio their genotypes of one block, as the rules would,
// for the info file.
void storeTrioGenotypes(std::vector<Trio>& trios, const std::vector<TrioRecords>& records, const OneSnpTable& table,
                        const unsigned char* block) {
    const auto store = [](Subject& subject, unsigned code) {
        const Genotype genotype = genotypeFromCode(code);
        subject.setGenotype(genotype.first, genotype.second, 1);
    };
    for (std::size_t t = 0; t < trios.size(); ++t) {
        Trio& trio = trios[t];
        const unsigned fatherCode = codeAt(block, records[t].father);
        const unsigned motherCode = codeAt(block, records[t].mother);
        const unsigned childCode = codeAt(block, records[t].child);
        store(*trio.father, fatherCode);
        store(*trio.mother, motherCode);
        store(*trio.child, childCode);
        const unsigned word = table.words[tripleIndex(fatherCode, motherCode, childCode)];
        for (std::size_t k = 0; k + 1 < table.codesPerTrio; ++k)
            store(*trio.pseudocontrols[k], (word >> (2 * (k + 1))) & 3u);
    }
}

// The driver of a single-SNP run: worker threads turn chunks of whole input blocks into output blocks
// with the kernel, and the output blocks are written in SNP order (generate/block_pipeline.h). A short
// input ends the run after the output of every complete block before the first incomplete one. The
// info genotypes are collected in SNP order as each chunk is written.
void singleSnpRun(PedigreeData& data, std::ostream& bedOutput) {
    const std::size_t blockSize = bedBlockSize(data.subjectList.size());
    // Blocks of no individuals take no bytes: there is nothing to read and, without subjects, no trio.
    if (blockSize == 0) return;

    std::vector<Trio>& trios = data.trioList.trios;
    const bool collectInfo = infoHasGenotypeColumns(data.options);
    const OneSnpTable table = makeOneSnpTable(data.options.pseudocontrolsPerTrio, data.options.cepg);

    // A family-file subject's code sits at its record's position in every block.
    std::vector<TrioRecords> records;
    records.reserve(trios.size());
    for (const Trio& trio : trios)
        records.push_back({trio.father->recordIndex, trio.mother->recordIndex, trio.child->recordIndex});
    const OneSnpKernel kernel(table, records, blockSize);

    ProgressLine progress(data.numberOfSnps);
    BlockPipeline pipeline;
    pipeline.inputBlockSize = blockSize;
    pipeline.outputBlockSize = kernel.outputBlockSize();
    pipeline.inputSlack = OneSnpKernel::kInputSlack;
    pipeline.threads = workerThreads(data.options);
    pipeline.scratchSize = kernel.scratchSize();
    pipeline.transform = [&kernel](const unsigned char* block, unsigned char* out, unsigned char* scratch) {
        kernel.run(block, out, scratch);
    };
    pipeline.afterChunk = [&](const unsigned char* blocks, std::size_t count, std::uint64_t written) {
        if (collectInfo)
            for (std::size_t b = 0; b < count; ++b) {
                storeTrioGenotypes(trios, records, table, blocks + b * blockSize);
                for (Trio& trio : trios) collectInfoGenotypes(trio, 1);
            }
        progress.update(written);
    };
    const std::uint64_t written = pipeline.run(*data.bedInput.rdbuf(), bedOutput, data.numberOfSnps);
    progress.erase();
    if (written < data.numberOfSnps) bedReadError();
}

// Reads the block of SNP `snp` (from 1) of an input whose first block starts at `start`.
void readBlockAt(std::streambuf& bedInput, std::streamoff start, std::uint32_t snp, std::vector<unsigned char>& block) {
    const std::streamoff offset = start + std::streamoff(snp - 1) * std::streamoff(block.size());
    if (bedInput.pubseekpos(offset, std::ios::in) != std::streampos(offset) ||
        bedInput.sgetn(reinterpret_cast<char*>(block.data()), std::streamsize(block.size())) !=
            std::streamsize(block.size()))
        bedReadError();
}

// Stores the two interaction SNPs in every family-file subject: the one met first in the file under
// selector 1, the other under selector 2, the same SNP twice under both. The whole input must hold
// every block, as if it were walked to its end.
void readInteractionSnps(PedigreeData& data) {
    const std::vector<Subject*>& subjects = data.subjectList;
    const std::size_t blockSize = bedBlockSize(subjects.size());
    if (blockSize == 0) return;
    std::streambuf& bedInput = *data.bedInput.rdbuf();
    std::vector<unsigned char> block(blockSize);
    const std::uint32_t snp1 = data.interactionSnp1;
    const std::uint32_t snp2 = data.interactionSnp2;

    const auto storeIfChosen = [&](std::uint32_t snp, std::int32_t& selector) {
        if (snp != snp1 && snp != snp2) return;
        storeBlock(subjects, block.data(), selector);
        if (snp1 == snp2) storeBlock(subjects, block.data(), 2);
        selector = 2;
    };
    std::int32_t selector = 1;

    const std::streamoff start = bedInput.pubseekoff(0, std::ios::cur, std::ios::in);
    const std::streamoff end = start < 0 ? -1 : std::streamoff(bedInput.pubseekoff(0, std::ios::end, std::ios::in));
    if (start < 0 || end < 0) {
        // An input that cannot be positioned is walked block by block.
        for (std::uint32_t snp = 1; snp <= data.numberOfSnps; ++snp) {
            if (bedInput.sgetn(reinterpret_cast<char*>(block.data()), std::streamsize(blockSize)) !=
                std::streamsize(blockSize))
                bedReadError();
            storeIfChosen(snp, selector);
        }
        return;
    }
    if (std::uint64_t(end - start) < std::uint64_t(data.numberOfSnps) * blockSize) bedReadError();
    // The chosen SNPs in file order, each once.
    std::vector<std::uint32_t> chosen{std::min(snp1, snp2)};
    if (snp1 != snp2) chosen.push_back(std::max(snp1, snp2));
    for (const std::uint32_t snp : chosen) {
        if (snp < 1 || snp > data.numberOfSnps) continue;
        readBlockAt(bedInput, start, snp, block);
        storeIfChosen(snp, selector);
    }
}

void interactionRun(PedigreeData& data, std::ostream& bedOutput) {
    readInteractionSnps(data);
    std::vector<Trio>& trios = data.trioList.trios;
    BedWriter writer(bedOutput);
    for (Trio& trio : trios) makePseudocontrolsTwoSnps(trio, data.options.cepg, writer);
    writer.endBlock();
    for (const Trio& trio : trios) {
        writer.append(trio.child->getGenotype(2));
        for (const auto& pseudocontrol : trio.pseudocontrols) writer.append(pseudocontrol->getGenotype(2));
    }
    writer.endBlock();
    if (infoHasGenotypeColumns(data.options)) {
        for (Trio& trio : trios) collectInfoGenotypes(trio, 1);
        for (Trio& trio : trios) collectInfoGenotypes(trio, 2);
    }
}

}  // namespace

void createPseudocontrols(PedigreeData& data) {
    std::ofstream& famOutput = data.outputFamily.stream();
    for (const Trio& trio : data.trioList.trios) writeFamilyRecords(trio, famOutput);
    data.outputFamily.close();

    std::ofstream& bedOutput = data.outputGenotypes.stream();
    const char header[3] = {char(kBedMagic0), char(kBedMagic1), char(kBedSnpMajor)};
    bedOutput.write(header, 3);
    if (interactionMode(data.options)) interactionRun(data, bedOutput);
    else singleSnpRun(data, bedOutput);
    data.outputGenotypes.close();

    // The info file names the k-th genotype pair after SNP k; in an interaction run the pairs are the
    // two chosen SNPs in file order.
    if (infoFileWanted(data.options))
        writeInfoFile(data.outputInfo, data.trioList,
                      interactionMode(data.options)
                          ? interactionAlleleNames(data.alleleNames, data.interactionSnp1, data.interactionSnp2)
                          : data.alleleNames,
                      data.options);
    reportCounts(data.trioList);
}

}  // namespace trivexa
