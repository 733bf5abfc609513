/*
 * Writes map records as lines of space-separated fields and creates the run's output files, the
 * info file only when one is wanted.
 */
#include "output/output_files.h"

#include "core/file_names.h"

namespace trivexa {

void writeMapRecord(std::ostream& out, const MapRecord& fields, std::string& line) {
    line.clear();
    for (const std::string& field : fields) {
        line += field;
        line += ' ';
    }
    // Replaces the space after the last field, so the record must have at least one field.
    line.back() = '\n';
    out.write(line.data(), std::streamsize(line.size()));
}

void OutputFiles::create() {
    const OutputFileSet names = outputFileSet(options_.outputFileName);
    map_.create(names.mapFileName, false);
    genotypes_.create(names.genotypeFileName, true);
    family_.create(names.familyFileName, false);
    if (infoFileWanted(options_)) info_.create(options_.infoFileName, false);
    warnOfLeftTemporaryFiles({&map_, &genotypes_, &family_, &info_});
}

}  // namespace trivexa
