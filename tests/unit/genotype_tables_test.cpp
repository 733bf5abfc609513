/*
 * Checks the packed one-SNP genotype tables, and the kernel that applies them to whole blocks,
 * against slower reference code. The first test takes every triple of father, mother and case
 * codes and compares the table word with the list of pseudocontrol genotypes and with the bytes a
 * BedWriter makes of the reference codes. The second builds random blocks and trios, sends each
 * trio through the same reference path, and expects the kernel to give identical bytes. Both run
 * over the same four combinations of pseudocontrol count and CEPG setting.
 */
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/bed_format.h"
#include "core/option_record.h"
#include "generate/bed_writer.h"
#include "generate/genotype_tables.h"
#include "generate/one_snp_rules.h"
#include "support/fixture.h"
#include "support/reference_rules.h"
#include "support/run_options.h"

using namespace trivexa;

namespace {
struct Variant {
    PseudocontrolsPerTrio pseudocontrolsPerTrio;
    bool cepg;
};
const Variant kVariants[] = {{kPc1, false}, {kPc1, true}, {kPc3, false}, {kPc3, true}};

}  // namespace

TEST(GenotypeTables, EveryWordEqualsTheRulesAndTheReferenceOperation) {
    for (const Variant variant : kVariants) {
        const OneSnpTable table = makeOneSnpTable(variant.pseudocontrolsPerTrio, variant.cepg);
        const unsigned n = pseudocontrolCount(variant.pseudocontrolsPerTrio, variant.cepg);
        // The case takes one code in front of the n pseudocontrols.
        ASSERT_EQ(table.codesPerTrio, 1 + n);
        for (unsigned f = 0; f < 4; ++f)
            for (unsigned m = 0; m < 4; ++m)
                for (unsigned c = 0; c < 4; ++c) {
                    SCOPED_TRACE(testing::Message() << "pc" << variant.pseudocontrolsPerTrio << " cepg " << variant.cepg
                                                    << " codes " << f << m << c);
                    // Two bits per person, lowest first: the case in bits 0 and 1, pseudocontrol k
                    // (from 0) at bit 2(k + 1). With case code 2 and pseudocontrol codes 0, 3, 1
                    // the word is 2 + 0 + 48 + 64 = 114.
                    const unsigned word = table.words[tripleIndex(f, m, c)];
                    const std::vector<Genotype> list =
                        pseudoGenotypes(variant.pseudocontrolsPerTrio, variant.cepg, genotypeFromCode(f),
                                        genotypeFromCode(m), genotypeFromCode(c));
                    ASSERT_EQ(list.size(), n);
                    EXPECT_EQ(word & 3u, c);
                    for (unsigned k = 0; k < n; ++k) EXPECT_EQ((word >> (2 * (k + 1))) & 3u, codeOf(list[k]));
                    // Bits above the last code must be zero, or they would spill into the next
                    // trio's codes when words are joined.
                    EXPECT_EQ(word >> (2 * (n + 1)), 0u);

                    // A block of one trio; endBlock() completes its last byte, so the output can
                    // be compared as whole bytes.
                    std::ostringstream out;
                    BedWriter writer(out);
                    appendReferenceCodes(writer, variant.pseudocontrolsPerTrio, variant.cepg, genotypeFromCode(f),
                                         genotypeFromCode(m), genotypeFromCode(c));
                    writer.endBlock();
                    std::string expected;
                    // Low byte first, four codes to a byte, rounded up: 2 codes need (2 + 3) / 4 =
                    // 1 byte, 8 codes need 2.
                    for (unsigned b = 0; b < (table.codesPerTrio + 3) / 4; ++b)
                        expected += char((word >> (8 * b)) & 0xFF);
                    EXPECT_EQ(hex(out.str()), hex(expected));
                }
    }
}

// The kernel against the reference codes through the bit writer, on random blocks. The trios either
// sit anywhere in the block (shared parents included) or mostly stand in file order, father, mother,
// case, one family after the other, broken here and there, so that runs of every length, scattered
// pairs and an odd last trio all occur, with and without the spread block. Each trio has a random
// case sex; at an X SNP it takes its rule of X, at an autosomal SNP the autosomal rule, with the X
// tables built or not.
TEST(GenotypeTables, KernelBlocksEqualTheReferencePathOnRandomTrios) {
    // The fixed seed gives the same blocks and trios on every run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const Inheritance xRules[] = {Inheritance::XSon, Inheritance::XDaughter, Inheritance::XUnknownSex};
    for (const Variant variant : kVariants)
        for (const bool inFileOrder : {false, true})
            for (std::size_t trioCount : {0u, 1u, 2u, 3u, 5u, 8u, 9u, 17u, 64u, 301u})
                for (const int snpKind : {0, 1, 2}) {  // autosomal without X tables, autosomal with them, X
                    // Kinds 0, 1 and 2 give (xTables, xSnp) as (false, false), (true, false) and
                    // (true, true); an X SNP is never run on a kernel built without the X tables.
                    const bool xTables = snpKind > 0;
                    const bool xSnp = snpKind == 2;
                    // At least 3 individuals even with no trios, so the remainders below never
                    // divide by zero, and enough for each trio to have its own three records.
                    const std::size_t individuals = 3 * trioCount + 3 + random() % 40;
                    std::vector<unsigned char> block(bedBlockSize(individuals) + OneSnpKernel::kInputSlack);
                    // The slack bytes are random too. The reference reads only codes of real
                    // individuals, so slack that reached the kernel's output would show up as a
                    // difference.
                    for (unsigned char& byte : block) byte = static_cast<unsigned char>(random());
                    const std::size_t blockSize = bedBlockSize(individuals);
                    std::vector<TrioRecords> records;
                    std::ostringstream reference;
                    BedWriter writer(reference);
                    std::uint32_t next = std::uint32_t(random() % 3);
                    for (std::size_t t = 0; t < trioCount; ++t) {
                        // Initialisers in braces are evaluated from left to right, which keeps the
                        // order of the random draws fixed.
                        TrioRecords record{std::uint32_t(random() % individuals), std::uint32_t(random() % individuals),
                                           std::uint32_t(random() % individuals), xRules[random() % 3]};
                        // About one trio in 16 keeps its scattered records while next stays put,
                        // so the following family takes up the file order where it stopped. The
                        // last condition keeps next + 2 inside the block.
                        if (inFileOrder && random() % 16 != 0 && next + 2 < individuals) {
                            record = {next, next + 1, next + 2, record.xRule};
                            // Now and then one individual is skipped, which breaks a run between
                            // two trios that both stand in file order.
                            next += 3 + (random() % 32 == 0 ? 1 : 0);
                        }
                        records.push_back(record);
                        appendReferenceCodes(writer, variant.pseudocontrolsPerTrio, variant.cepg,
                                             genotypeFromCode(codeAt(block.data(), record.father)),
                                             genotypeFromCode(codeAt(block.data(), record.mother)),
                                             genotypeFromCode(codeAt(block.data(), record.child)),
                                             xSnp ? record.xRule : Inheritance::Autosomal);
                    }
                    writer.endBlock();

                    const RuleTables tables(variant.pseudocontrolsPerTrio, variant.cepg);
                    const OneSnpKernel kernel(tables, records, blockSize, xTables);
                    ASSERT_EQ(kernel.outputBlockSize(),
                              outputBlockSize(tables[Inheritance::Autosomal], records.size()));
                    // The guard byte must still hold its value after the run, and is taken off
                    // before the comparison with the reference.
                    std::string packed(kernel.outputBlockSize() + 1, '\x5a');  // one guard byte
                    std::vector<unsigned char> scratch(kernel.scratchSize());
                    kernel.run(block.data(), reinterpret_cast<unsigned char*>(packed.data()), scratch.data(), xSnp);
                    EXPECT_EQ(packed.back(), '\x5a') << "wrote past the block";
                    packed.pop_back();
                    EXPECT_EQ(hex(packed), hex(reference.str()))
                        << "pc" << variant.pseudocontrolsPerTrio << " cepg " << variant.cepg << " in file order "
                        << inFileOrder << " trios " << trioCount << " SNP kind " << snpKind;
                }
}
