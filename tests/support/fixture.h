#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// A PLINK file set written from a compact description.
struct FileSetText {
    std::string fam;  // the .fam text as it is
    std::string bim;  // the .bim text as it is; empty gives "1 snpK 0 K A C" for SNP K = 1, 2, ...
    // One text per SNP with one genotype per family record, as the digits of support/genotype_text.h.
    std::vector<std::string> genotypes;
};

// Writes PREFIX.bed, PREFIX.bim and PREFIX.fam into `dir`.
void writeFileSet(const std::filesystem::path& dir, const std::string& prefix, const FileSetText& files);

// The .bed bytes: header 6C 1B 01, then one block per SNP with the padding bits 0.
std::string bedBytes(const std::vector<std::string>& genotypes);

// The blocks of a .bed file (header checked) as code digit texts, `individuals` codes per block.
// Fails the test when the header or the length is wrong or padding bits are not 0.
std::vector<std::string> decodeBed(const std::string& bytes, std::size_t individuals);

// Bytes as spaced hex ("6c 1b 01"), for readable failure messages.
std::string hex(const std::string& bytes);
