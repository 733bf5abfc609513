#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "core/bed_format.h"

// The input .bed is consumed one 2-bit code at a time: a new byte is read before every fifth code
// (bedBitPosition runs 1, 3, 5, 7, 9), and setting bedBitPosition to 9 at the start of a SNP block
// throws away the rest of the previous byte.

namespace {
inline void consumeCode(PedigreeData& data) {
    if (data.bedBitPosition == 9) {
        const auto next = data.bedInput.rdbuf()->sbumpc();
        if (next == std::ifstream::traits_type::eof()) bedReadError();
        data.bedReadByte = std::ifstream::traits_type::to_char_type(next);
        data.bedBitPosition = 1;
        data.bedCurrentByte = static_cast<unsigned char>(data.bedReadByte);
    }
    data.bedFirstBit = data.bedCurrentByte & data.bedBitMask;
    data.bedSecondBit = (data.bedCurrentByte >> 1) & data.bedBitMask;
    data.bedCurrentByte >>= 2;
    data.bedBitPosition += 2;
}
}  // namespace

void PedigreeData::readGenotype(Subject& subject, std::int32_t snp) {
    consumeCode(*this);
    const Genotype genotype = genotypeFromCode(unsigned(bedSecondBit == 1) << 1 | unsigned(bedFirstBit == 1));
    subject.setGenotype(genotype.first, genotype.second, snp);
}

void PedigreeData::skipGenotype() { consumeCode(*this); }

void bedReadError() {
    reportError("Error: something is up with reading the binary (.bed) SNP file!\n");
    exitWithError();
}
