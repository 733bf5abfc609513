#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "core/bed_errors.h"
#include "core/bed_format.h"
#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_stage.h"

namespace trivexa {

namespace {
// A genotype file of another length than the map and family files describe was written for another
// file set: a longer one would be read misaligned, a shorter one would end the run only when its end
// is met, after all the work before it. Only a regular file has a size to compare; one whose size is
// not known (a pipe) is found short where the walk of the blocks meets its end.
void checkGenotypeFileLength(const std::string& genotypeFileName, std::uint64_t snps, std::uint64_t subjects) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(genotypeFileName, error)) return;
    const std::uintmax_t found = std::filesystem::file_size(genotypeFileName, error);
    if (error) return;
    const std::uint64_t expected = 3 + snps * bedBlockSize(subjects);
    if (found != expected) failBedLength(expected, found);
}
}  // namespace

void readInputFiles(PedigreeData& data, MapOutput& outputs) {
    const InputFileSet files = inputFileSet(data.options.inputFileName);

    if (files.kind == InputFileSet::Kind::Compressed)
        fail("gzipped files are not handled, please use a .bed file instead!\n");

    // A name ending in .bed (any letter case) is the genotype file itself; any other name is the
    // prefix of the file set.
    if (!openInputFile(data.bedInput, files.genotypeFileName, std::ios::in | std::ios::binary))
        fail("\nCannot read binary genotype file: " + files.genotypeFileName + "!\n");
    char header[3];
    data.bedInput.read(header, 3);
    if (data.bedInput.bad()) failBedRead();
    // A file too short to hold the header counts as one without the magic bytes.
    if (data.bedInput.gcount() != 3 || static_cast<unsigned char>(header[0]) != kBedMagic0 ||
        static_cast<unsigned char>(header[1]) != kBedMagic1)
        fail("Detected an old version .bed file, please update this file using PLINK!\n");
    if (header[2] == 0x00)
        fail("Detected a .bed file in \"individual-major\" mode, please update this file using PLINK!\n");

    // Opened and read through here, so that a missing or unreadable family file is found before the map
    // is read.
    std::ifstream familyFile;
    if (!openInputFile(familyFile, files.familyFileName) || !isReadableText(familyFile))
        fail("\nCannot read corresponding family file: " + files.familyFileName + "!\n");

    readSnpFile(data, outputs);

    const bool interaction = interactionMode(data.options);
    if (infoHasGenotypeColumns(data.options) && !interaction && data.numberOfSnps > data.options.infoMaxSnps)
        fail("\nNumber of SNPs (" + toString(data.numberOfSnps) + ") exceeds max allowed for info file (" +
             toString(data.options.infoMaxSnps) +
             ")!\n\nChange max allowed with \"-info-maxsnps n\" at your own peril!\n\n");
    outputs.end(interaction ? 2 : data.numberOfSnps);

    readFamilyFile(data, familyFile);
    checkGenotypeFileLength(files.genotypeFileName, data.numberOfSnps, data.pedigrees.recordCount());
}

}  // namespace trivexa
