#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/option_record.h"
#include "core/output_file.h"
#include "core/trio.h"

namespace trivexa {

// The description of the info file's columns 1 to 4 in the parameter echo, when an info file is
// wanted.
void describeInfoFile(const Options& options);
// The column ranges of its genotype blocks, `snpsPerBlock` SNPs each, when it has genotype columns.
void describeInfoColumns(const Options& options, std::uint64_t snpsPerBlock);

// The allele names of one SNP: first the name of flag false (allele 1), then that of flag true
// (allele 2). A SNP without an entry gives "NoData " and "NoData".
AlleleNamePair getAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber);

// One genotype block of an info line: each pair of flags as " NAME NAME", or " 0 0" when missing. The
// k-th pair is named with the alleles of entry k of `alleleNames`.
void writeInfoGenotypes(std::ostream& out, const AlleleNames& alleleNames, const std::vector<Genotype>& genotypes);

// The allele names of an interaction run's info file: entry 1 holds the names of the interaction SNP
// that comes first in the SNP map (the first output block), entry 2 those of the other one, so that
// the two pairs of every genotype block are named after their own SNPs.
AlleleNames interactionAlleleNames(const AlleleNames& alleleNames, std::uint32_t snpNumber1, std::uint32_t snpNumber2);

// Appends the genotypes of one SNP of `trio` to its info lists, from their 2-bit codes: those of its
// father, mother and case, then `pseudocontrolCodes`, one per pseudocontrol in order.
void collectInfoCodes(Trio& trio, TrioCodes codes, std::span<const unsigned char> pseudocontrolCodes);
// The info lines of one trio: the case's, then one per pseudocontrol.
void writeInfoLines(const Trio& trio, std::ostream& out, const AlleleNames& alleleNames, const Options& options);
// Writes the info file, created where the output files are made, the trios in order.
void writeInfoFile(OutputFile& file, const TrioList& trioList, const AlleleNames& alleleNames,
                   const Options& options);

}  // namespace trivexa
