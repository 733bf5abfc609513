// The family file reader on any bytes: a text that holds a NUL byte ends the run (status 1); any other
// never stops it, and the reader takes every complete record of six fields, numbers the families and
// the subject keys (their whole texts) in order of first mention, and groups the last record of each
// key into its family's pedigree; all checked against numbers worked out here from the fields.
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "core/pedigree_data.h"
#include "harness.h"
#include "input/input_rules.h"
#include "input/input_stage.h"

using namespace trivexa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    beginInput();
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        // An odd length reads the file for a two-SNP run.
        Options options;
        options.inputFileName = "in.bed";
        options.outputFileName = "out";
        options.snpNumber2 = size % 2;
        PedigreeData pedigreeData(options);
        std::istringstream in(text);
        const int status = statusOf([&] {
            readFamilyFile(pedigreeData, in);
            return 0;
        });
        const bool holdsNul = text.find('\0') != std::string::npos;
        FUZZ_CHECK(status == (holdsNul ? 1 : 0));
        if (holdsNul) {
            FUZZ_CHECK(folderChecksums().empty());
            endInput();
            return 0;
        }

        // The numbers as first mentions give them, the whole key text being the key: per record the
        // family, the record's own key, then its parents' keys.
        const std::vector<std::string> fields = fieldsOf(text);
        const std::size_t records = fields.size() / 6;
        std::map<std::string, std::uint32_t> familyNumbers, keyNumbers;
        std::vector<std::string> familiesInOrder, keysInOrder;
        const auto number = [](std::map<std::string, std::uint32_t>& numbers, std::vector<std::string>& inOrder,
                               const std::string& text) {
            const auto [at, added] = numbers.try_emplace(text, std::uint32_t(numbers.size() + 1));
            if (added) inOrder.push_back(text);
            return at->second;
        };
        struct Expected {
            std::uint32_t pedigree, subject, father, mother;
        };
        std::vector<Expected> expected;
        for (std::size_t r = 0; r < records; ++r) {
            const std::string* f = &fields[6 * r];
            Expected e{number(familyNumbers, familiesInOrder, f[0]), number(keyNumbers, keysInOrder, f[0] + "-" + f[1]),
                       0, 0};
            if (f[2] != "0") e.father = number(keyNumbers, keysInOrder, f[0] + "-" + f[2]);
            if (f[3] != "0") e.mother = number(keyNumbers, keysInOrder, f[0] + "-" + f[3]);
            expected.push_back(e);
        }

        const Numbering& numbering = pedigreeData.numbering;
        FUZZ_CHECK(numbering.pedigreeCount() == familiesInOrder.size());
        for (std::uint32_t n = 1; n <= familiesInOrder.size(); ++n)
            FUZZ_CHECK(numbering.familyIdOf(n) == familiesInOrder[n - 1]);
        FUZZ_CHECK(numbering.subjectCount() == keysInOrder.size());
        for (std::uint32_t n = 1; n <= keysInOrder.size(); ++n) {
            FUZZ_CHECK(numbering.keyOf(n) == keysInOrder[n - 1]);
            FUZZ_CHECK(numbering.findSubject(keysInOrder[n - 1]) == n);
        }

        FUZZ_CHECK(pedigreeData.pedigrees.recordCount() == records);
        std::map<std::uint32_t, std::map<std::uint32_t, std::size_t>> members;  // pedigree -> subject -> last record
        for (std::size_t r = 0; r < records; ++r) {
            const Subject& subject = pedigreeData.pedigrees.record(r);
            FUZZ_CHECK(subject.recordIndex == r);
            FUZZ_CHECK(subject.number == expected[r].subject);
            FUZZ_CHECK(subject.fatherNumber == expected[r].father && subject.motherNumber == expected[r].mother);
            FUZZ_CHECK(subject.sex == sexCode(fields[6 * r + 4]) &&
                       subject.affected == isAffectedCode(fields[6 * r + 5]));
            FUZZ_CHECK(pedigreeData.numbering.individualIdOf(subject.number, fields[6 * r]) == fields[6 * r + 1]);
            members[expected[r].pedigree][expected[r].subject] = r;
        }
        // Each pedigree holds, by ascending subject number, the last record of each of its keys.
        FUZZ_CHECK(pedigreeData.pedigrees.size() == members.size());
        for (const auto& [pedigreeNumber, pedigree] : pedigreeData.pedigrees) {
            FUZZ_CHECK(pedigree.familyId == familiesInOrder[pedigreeNumber - 1]);
            const auto& held = members[pedigreeNumber];
            FUZZ_CHECK(pedigree.subjects.size() == held.size());
            auto next = held.begin();
            for (const auto& [subjectNumber, subject] : pedigree.subjects) {
                FUZZ_CHECK(next != held.end() && subjectNumber == next->first && subject->recordIndex == next->second);
                ++next;
            }
        }
    }
    // The reader writes no file.
    FUZZ_CHECK(folderChecksums().empty());
    endInput();
    return 0;
}
