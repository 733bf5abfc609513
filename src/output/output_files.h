#pragma once

#include <ostream>
#include <string>

#include "core/map_output.h"
#include "core/option_record.h"
#include "core/output_file.h"

namespace trivexa {

// Writes one record of an output map: the six fields joined by one blank each, then a line end.
// `line` is the caller's buffer, kept from record to record.
void writeMapRecord(std::ostream& out, const MapRecord& fields, std::string& line);

// The output file set of a run: the .bim, .bed and .fam named by "-o" and the info file when one is
// wanted. All four are made together, written under temporary names, and given their final names only
// when the run is complete (core/output_file.h).
class OutputFiles {
public:
    explicit OutputFiles(const Options& options) : options_(options) {}

    // Makes the files, in the order .bim, .bed, .fam, info file, then warns of the temporary files
    // that a killed earlier run left beside them (warnOfLeftTemporaryFiles, in the same order).
    void create();
    // The output map; closed by closeMap() once it holds every record.
    void writeMapRecord(const MapRecord& fields) { trivexa::writeMapRecord(map_.stream(), fields, line_); }
    void closeMap() { map_.close(); }
    OutputFile& genotypes() { return genotypes_; }
    OutputFile& family() { return family_; }
    OutputFile& info() { return info_; }
    // Gives every file its final name: the end of a complete run.
    void commit() { commitOutputFiles({&map_, &genotypes_, &family_, &info_}); }

private:
    const Options& options_;
    OutputFile map_;
    OutputFile genotypes_;
    OutputFile family_;
    OutputFile info_;
    std::string line_;
};

}  // namespace trivexa
