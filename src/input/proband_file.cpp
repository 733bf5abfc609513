#include <fstream>

#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/proband_file.h"

namespace trivexa {

void readProbandFile(const std::string& probandFileName, Numbering& numbering,
                     ProbandTable& probands) {
    std::ifstream in;
    if (!openInputFile(in, probandFileName) || !isReadableText(in) || !readProbands(in, numbering, probands))
        fail("Proband file " + probandFileName + " not found!\n");
}

bool readProbands(std::istream& in, Numbering& numbering, ProbandTable& probands) {
    FieldReader reader(in);
    std::string familyId;
    std::string individualId;
    // A record is the next two fields; an incomplete last record is dropped. The family is numbered
    // before the key, which is held under its family's number; families and keys are counted apart, so
    // the order of the two changes no number.
    while (reader.next(familyId) && reader.next(individualId)) {
        const std::uint32_t pedigreeNumber = numbering.pedigreeNumberFor(familyId);
        probands[pedigreeNumber].insert(numbering.subjectNumberFor(pedigreeNumber, individualId));
    }
    return !reader.failed();
}

}  // namespace trivexa
