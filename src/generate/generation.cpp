#include <algorithm>
#include <vector>

#include "core/file_names.h"
#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/bed_format.h"
#include "generate/bed_writer.h"
#include "generate/genotype_tables.h"
#include "output/info_file.h"

// Stage 3: the output family file, the output genotype file SNP block by SNP block, the info file and
// the counts.
//
// A single-SNP run reads many input blocks with one read and turns each into its output block by
// table look-up (generate/genotype_tables.h): no virtual call, allocation or per-code stream access in
// the loop. A run whose trios lack pseudocontrols (which the family records never make) goes through
// the subjects and Trio::makePseudocontrolsOneSnp instead, so that its error comes where it belongs.
// An interaction run reads only the two blocks it needs.

namespace {

// Input read per chunk of whole blocks.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

// Stores the codes of one input block in every family-file subject, in family-file order, as
// readGenotype does.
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

void writeBytes(std::ofstream& out, const unsigned char* bytes, std::size_t count) {
    if (count > 0) out.write(reinterpret_cast<const char*>(bytes), std::streamsize(count));
}

void singleSnpRun(PedigreeData& data, std::ofstream& bedOutput, int& bedOutByte, int& bedOutBits) {
    const std::vector<Subject*>& subjects = data.subjectList;
    const std::size_t blockSize = bedBlockSize(subjects.size());
    // Blocks of no individuals take no bytes: there is nothing to read and, without subjects, no trio.
    if (blockSize == 0) return;

    const TrioList& trioList = data.trioList;
    const bool collectInfo = data.infoFileWanted && (data.infoFather || data.infoMother);
    const OneSnpTable table = makeOneSnpTable(trioList.pseudocontrolsPerTrio, trioList.cepg);
    const std::size_t pseudocontrolsNeeded = table.codesPerTrio - 1;

    std::vector<TrioRecords> records;
    records.reserve(trioList.trios.size());
    bool useTable = true;
    for (const Trio& trio : trioList.trios) {
        // A family-file subject's code sits at its record's position in every block.
        records.push_back({trio.father->recordIndex, trio.mother->recordIndex, trio.child->recordIndex});
        if (trio.pseudocontrols.size() < pseudocontrolsNeeded) useTable = false;
    }

    const std::size_t outputSize = outputBlockSize(table, records.size());
    const std::size_t blocksPerChunk = std::max<std::size_t>(1, kChunkBytes / blockSize);
    std::vector<unsigned char> input(blocksPerChunk * blockSize);
    std::vector<unsigned char> output(useTable ? blocksPerChunk * outputSize : 0);
    std::vector<unsigned char> codes(useTable ? 4 * blockSize : 0);
    std::streambuf& bedInput = *data.bedInput.rdbuf();

    for (std::uint32_t done = 0; done < data.numberOfSnps;) {
        const std::size_t wanted = std::min<std::size_t>(blocksPerChunk, data.numberOfSnps - done);
        const std::streamsize got =
            bedInput.sgetn(reinterpret_cast<char*>(input.data()), std::streamsize(wanted * blockSize));
        const std::size_t complete = std::size_t(std::max<std::streamsize>(got, 0)) / blockSize;

        unsigned char* out = output.data();
        for (std::size_t b = 0; b < complete; ++b) {
            const unsigned char* block = input.data() + b * blockSize;
            if (useTable) {
                spreadCodes(block, blockSize, codes.data());
                packOneSnpBlock(table, codes.data(), records, out);
                out += outputSize;
                if (collectInfo) storeTrioGenotypes(data.trioList.trios, records, table, block);
            } else {
                storeBlock(subjects, block, 1);
                for (Trio& trio : data.trioList.trios)
                    trio.makePseudocontrolsOneSnp(trioList.pseudocontrolsPerTrio, trioList.cepg, bedOutput, bedOutBits,
                                                  bedOutByte);
                endBlock(bedOutByte, bedOutBits, bedOutput);
            }
            if (collectInfo)
                for (Trio& trio : data.trioList.trios) trio.collectInfoGenotypes(1);
        }
        writeBytes(bedOutput, output.data(), std::size_t(out - output.data()));
        if (complete < wanted) bedReadError();
        done += std::uint32_t(wanted);
    }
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

    const auto storeIfChosen = [&](std::uint32_t snp, std::int32_t& selector) {
        if (snp != data.snpNumber1 && snp != data.snpNumber2) return;
        storeBlock(subjects, block.data(), selector);
        if (data.snpNumber1 == data.snpNumber2) storeBlock(subjects, block.data(), 2);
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
    std::vector<std::uint32_t> chosen{std::min(data.snpNumber1, data.snpNumber2)};
    if (data.snpNumber1 != data.snpNumber2) chosen.push_back(std::max(data.snpNumber1, data.snpNumber2));
    for (const std::uint32_t snp : chosen) {
        if (snp < 1 || snp > data.numberOfSnps) continue;
        readBlockAt(bedInput, start, snp, block);
        storeIfChosen(snp, selector);
    }
}

void interactionRun(PedigreeData& data, std::ofstream& bedOutput, int& bedOutByte, int& bedOutBits) {
    readInteractionSnps(data);
    std::vector<Trio>& trios = data.trioList.trios;
    for (Trio& trio : trios) trio.makePseudocontrolsTwoSnps(data.trioList.cepg, bedOutput, bedOutBits, bedOutByte);
    endBlock(bedOutByte, bedOutBits, bedOutput);
    for (const Trio& trio : trios) {
        appendGenotype(trio.child->getGenotype(2), bedOutByte, bedOutBits, bedOutput);
        for (const auto& pseudocontrol : trio.pseudocontrols)
            appendGenotype(pseudocontrol->getGenotype(2), bedOutByte, bedOutBits, bedOutput);
    }
    endBlock(bedOutByte, bedOutBits, bedOutput);
    if (data.infoFileWanted && (data.infoFather || data.infoMother)) {
        for (Trio& trio : trios) trio.collectInfoGenotypes(1);
        for (Trio& trio : trios) trio.collectInfoGenotypes(2);
    }
}

}  // namespace

void PedigreeData::createPseudocontrols() {
    const OutputFileSet names = outputFileSet(outputFileName);

    std::ofstream famOutput;
    createOutputFile(famOutput, names.familyFileName, false);
    std::uint32_t setNumber = 1;
    for (Trio& trio : trioList.trios)
        trio.writeFamilyRecords(setNumber++, trioList.pseudocontrolsPerTrio, trioList.cepg, subjectNumbers, famOutput,
                                interactionMode);
    closeOutputFile(famOutput, names.familyFileName);

    std::ofstream bedOutput;
    createOutputFile(bedOutput, names.genotypeFileName, true);
    const char header[3] = {char(kBedMagic0), char(kBedMagic1), char(kBedSnpMajor)};
    bedOutput.write(header, 3);
    int bedOutByte = 0;
    int bedOutBits = 0;
    if (interactionMode) interactionRun(*this, bedOutput, bedOutByte, bedOutBits);
    else singleSnpRun(*this, bedOutput, bedOutByte, bedOutBits);
    closeOutputFile(bedOutput, names.genotypeFileName);

    // The info file names the k-th genotype pair after SNP k; in an interaction run the pairs are the
    // two chosen SNPs in file order.
    if (infoFileWanted)
        trioList.writeInfoFile(
            infoFileName, interactionMode ? interactionAlleleNames(alleleNames, snpNumber1, snpNumber2) : alleleNames,
            infoFather, infoMother, cepg);
    trioList.reportCounts();
}
