#include <fstream>

#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "core/field_reader.h"
#include "input/input_rules.h"

void readProbandFile(const std::string& probandFileName, std::map<std::string, std::uint32_t>& pedigreeNumbers,
                     std::map<std::string, std::uint32_t>& subjectNumbers,
                     std::map<std::uint32_t, std::set<std::uint32_t>>& probands) {
    std::ifstream in(probandFileName);
    if (!in.is_open()) {
        reportError("Proband file ");
        reportError(probandFileName);
        reportError(" not found!\n");
        exitWithError();
    }

    FieldReader reader(in);
    std::string familyId;
    std::string individualId;
    std::string key;
    // A record is the next two fields; an incomplete last record is dropped.
    while (reader.next(familyId) && reader.next(individualId)) {
        key.assign(familyId).append(1, '-').append(individualId);
        const std::uint32_t subjectNumber = numberFor(subjectNumbers, key);
        const std::uint32_t pedigreeNumber = numberFor(pedigreeNumbers, familyId);
        probands[pedigreeNumber].insert(subjectNumber);
    }
}
