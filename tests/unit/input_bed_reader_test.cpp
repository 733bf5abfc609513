#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pedigree_data.h"
#include "support/cli.h"

// The code-at-a-time reader of the input .bed.

namespace {

struct Reader {
    TempDir dir;
    PedigreeData data{"in.bed", "out", "", false, 15, 1, 2, "", "", false, "", false, false, 20};

    explicit Reader(const std::string& bytes) {
        dir.write("in.bed", bytes);
        data.bedInput.open(dir / "in.bed", std::ios::in | std::ios::binary);
    }

    // `count` codes as "first second" digit pairs, read into the first SNP of a subject.
    std::vector<std::string> read(int count) {
        std::vector<std::string> codes;
        SubjectTwoSnps subject(1, 0, 0, 0, false, "x");
        for (int k = 0; k < count; ++k) {
            data.readGenotype(subject, 1);
            const Genotype genotype = subject.getGenotype(1);
            codes.push_back(std::string{char('0' + genotype.first), char('0' + genotype.second)});
        }
        return codes;
    }
};

using Codes = std::vector<std::string>;

}  // namespace

TEST(InputBedReader, FourCodesPerByteLowBitsFirst) {
    Reader reader("\xff\x1b");
    EXPECT_EQ(reader.read(4), (Codes{"11", "11", "11", "11"}));
    // 0x1B is 00 01 10 11 from the high bits down: hom. second allele, heterozygous, missing, hom. first.
    EXPECT_EQ(reader.read(4), (Codes{"11", "01", "10", "00"}));
}

TEST(InputBedReader, BlockStartDiscardsTheRestOfTheByte) {
    // Five individuals: the second byte holds the fifth code and padding bits that are not 0.
    Reader reader(std::string("\x00\xfe\x1b", 3));
    EXPECT_EQ(reader.read(5), (Codes{"00", "00", "00", "00", "01"}));
    reader.data.bedBitPosition = 9;
    EXPECT_EQ(reader.read(1), (Codes{"11"}));
}

TEST(InputBedReader, SelectorChoosesTheSnpAndSkippingStoresNothing) {
    Reader reader("\x39");  // codes 1, 2, 3, 0
    SubjectTwoSnps subject(1, 0, 0, 0, false, "x");
    reader.data.readGenotype(subject, 2);
    reader.data.skipGenotype();
    reader.data.readGenotype(subject, 1);
    EXPECT_EQ(subject.getGenotype(2), (Genotype{true, false}));
    EXPECT_EQ(subject.getGenotype(1), (Genotype{true, true}));
    reader.data.skipGenotype();
    EXPECT_EQ(reader.data.bedBitPosition, 9);
}

TEST(InputBedReaderDeathTest, EndOfFileWhenAByteIsNeededEndsTheRun) {
    const std::string message = "Error: something is up with reading the binary \\(\\.bed\\) SNP file!\n";
    EXPECT_EXIT(
        {
            Reader reader("\x00");
            reader.read(5);
        },
        testing::ExitedWithCode(1), message);
    // Four codes fit in the one byte: no read past the end.
    Reader reader(std::string("\x00", 1));
    EXPECT_EQ(reader.read(4).size(), 4u);
}
