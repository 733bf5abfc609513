/*
 * Classifies text fields by comparing characters, without converting to numbers, so "01" is not
 * taken for "1"; chromosomeKind builds on isAllowedChromosome.
 */
#include "input/input_rules.h"

namespace trivexa {

bool isAllowedChromosome(const std::string& chromosome) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (chromosome.size() == 1) return chromosome[0] >= '1' && chromosome[0] <= '9';
    // "07" fails on its first character and "23" on its second, while "19" and "22" pass.
    if (chromosome.size() == 2 && digit(chromosome[1]))
        return chromosome[0] == '1' || (chromosome[0] == '2' && chromosome[1] <= '2');
    return false;
}

ChromosomeKind chromosomeKind(const std::string& chromosome, bool chromosomeXAllowed) {
    if (isAllowedChromosome(chromosome)) return ChromosomeKind::Autosome;
    if (chromosomeXAllowed) {
        if (chromosome == "X" || chromosome == "23") return ChromosomeKind::X;
        if (chromosome == "XY" || chromosome == "25") return ChromosomeKind::Autosome;
    }
    return ChromosomeKind::Refused;
}

std::int32_t sexCode(std::string_view sex) {
    if (sex == "1") return 1;
    if (sex == "2") return 2;
    return 0;
}

// Unaffected and unknown are not told apart: "1", "0" and "-9" all give false.
bool isAffectedCode(std::string_view phenotype) { return phenotype == "2"; }

}  // namespace trivexa
