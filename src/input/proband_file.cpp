#include <fstream>

#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_rules.h"

namespace trivexa {

void readProbandFile(const std::string& probandFileName, NumberTable& pedigreeNumbers, NumberTable& subjectNumbers,
                     std::map<std::uint32_t, std::set<std::uint32_t>>& probands) {
    std::ifstream in;
    if (!openInputFile(in, probandFileName)) fail("Proband file " + probandFileName + " not found!\n");
    readProbands(in, pedigreeNumbers, subjectNumbers, probands);
}

void readProbands(std::istream& in, NumberTable& pedigreeNumbers, NumberTable& subjectNumbers,
                  std::map<std::uint32_t, std::set<std::uint32_t>>& probands) {
    FieldReader reader(in);
    std::string familyId;
    std::string individualId;
    std::string key;
    // A record is the next two fields; an incomplete last record is dropped.
    while (reader.next(familyId) && reader.next(individualId)) {
        const std::uint32_t subjectNumber = subjectNumbers.numberFor(buildSubjectKey(key, familyId, individualId));
        const std::uint32_t pedigreeNumber = pedigreeNumbers.numberFor(familyId);
        probands[pedigreeNumber].insert(subjectNumber);
    }
}

}  // namespace trivexa
