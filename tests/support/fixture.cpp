/*
 * Turns genotype digit texts into the files of a PLINK set and back, so that tests can state
 * inputs and expected outputs as short strings. Packing and unpacking use the same layout, four
 * 2-bit codes per byte with the first individual in the lowest bits and each SNP starting on a new
 * byte.
 */
#include "support/fixture.h"

#include <fstream>

#include <gtest/gtest.h>

void writeFileSet(const std::filesystem::path& dir, const std::string& prefix, const FileSetText& files) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next one is written.
    std::ofstream(dir / (prefix + ".fam"), std::ios::binary) << files.fam;
    std::string bim = files.bim;
    if (bim.empty())
        for (std::size_t k = 1; k <= files.genotypes.size(); ++k)
            bim += "1 snp" + std::to_string(k) + " 0 " + std::to_string(k) + " A C\n";
    std::ofstream(dir / (prefix + ".bim"), std::ios::binary) << bim;
    std::ofstream(dir / (prefix + ".bed"), std::ios::binary) << bedBytes(files.genotypes);
}

std::string bedBytes(const std::vector<std::string>& genotypes) {
    std::string bytes{"\x6c\x1b\x01", 3};
    for (const std::string& snp : genotypes) {
        for (std::size_t start = 0; start < snp.size(); start += 4) {
            unsigned byte = 0;
            // The digits "0123" give 0 + 4 + 32 + 192 = 228, byte e4; a fifth digit starts a
            // second byte whose upper six bits stay 0.
            for (std::size_t k = start; k < snp.size() && k < start + 4; ++k)
                byte |= unsigned(snp[k] - '0') << (2 * (k - start));
            bytes.push_back(char(byte));
        }
    }
    return bytes;
}

std::vector<std::string> decodeBed(const std::string& bytes, std::size_t individuals) {
    std::vector<std::string> blocks;
    if (bytes.size() < 3 || bytes.substr(0, 3) != std::string("\x6c\x1b\x01", 3)) {
        ADD_FAILURE() << "bad .bed header: " << hex(bytes.substr(0, 3));
        return blocks;
    }
    // Rounded up to whole bytes: 5 individuals take 2 bytes.
    const std::size_t blockSize = (individuals + 3) / 4;
    // Leaving here keeps a zero block size from dividing by zero below and from stalling the loop.
    if (blockSize == 0) {
        EXPECT_EQ(bytes.size(), 3u) << "blocks of no individuals are empty";
        return blocks;
    }
    if ((bytes.size() - 3) % blockSize != 0)
        ADD_FAILURE() << ".bed length " << bytes.size() << " is no whole number of blocks";
    // After a wrong length the whole blocks are still decoded and the incomplete tail is dropped.
    for (std::size_t start = 3; start + blockSize <= bytes.size(); start += blockSize) {
        std::string block;
        for (std::size_t k = 0; k < individuals; ++k)
            block.push_back(char('0' + ((static_cast<unsigned char>(bytes[start + k / 4]) >> (2 * (k % 4))) & 3)));
        if (individuals % 4 != 0) {
            // With 5 individuals the last byte holds one code, so the value shifted right by 2
            // must be 0.
            const unsigned last = static_cast<unsigned char>(bytes[start + blockSize - 1]);
            EXPECT_EQ(last >> (2 * (individuals % 4)), 0u) << "padding bits not 0";
        }
        blocks.push_back(block);
    }
    return blocks;
}

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    // As unsigned char, a byte from 80 up cannot become a negative index into `digits`.
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}
