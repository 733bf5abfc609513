#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/proband_file.h"
#include "input/input_stage.h"
#include "output/output_files.h"
#include "support/cli.h"
#include "support/fixture.h"

using namespace trivexa;

// The tables that reading the input file set leaves in PedigreeData.

namespace {

Options tableOptions(bool interaction, bool infoFather = false) {
    Options options;
    options.inputFileName = "in.bed";
    options.outputFileName = "out";
    if (interaction) {
        options.pseudocontrolsPerTrio = PseudocontrolsPerTrio::Fifteen;
        options.snpNumber1 = 1;
        options.snpNumber2 = 2;
    }
    if (infoFather) {
        options.infoFileName = "info";
        options.infoFather = true;
    }
    return options;
}

// Reads proband lines and then family-file records from texts, as the input stage reads its files.
std::unique_ptr<PedigreeData> readTables(const std::string& fam, const std::string& probands = "",
                                         bool interaction = false, SubjectCounts* counts = nullptr) {
    auto data = std::make_unique<PedigreeData>(tableOptions(interaction));
    std::istringstream probandText(probands);
    readProbands(probandText, data->numbering, data->probands);
    std::istringstream famText(fam);
    const SubjectCounts read = readFamilyRecords(famText, *data);
    if (counts) *counts = read;
    return data;
}

// The outputs of the first stage as texts: the output map's records, and the number of SNPs of an
// info block that the stage gave at its end (0 before). Makes no file.
struct MapText : MapOutput {
    void begin() override { ++begun; }
    void record(const MapRecord& fields) override { writeMapRecord(text, fields, line); }
    void end(std::uint32_t snps) override { snpsPerInfoBlock = snps; }
    std::ostringstream text;
    std::string line;
    int begun = 0;
    std::uint32_t snpsPerInfoBlock = 0;
};

// The SNP map read from a text; `copy` receives the output map.
std::unique_ptr<PedigreeData> readMap(const std::string& bim, bool interaction, bool infoFather,
                                      std::string* copy = nullptr) {
    auto data = std::make_unique<PedigreeData>(tableOptions(interaction, infoFather));
    std::istringstream in(bim);
    MapText out;
    readSnpMap(in, out, *data);
    if (copy) *copy = out.text.str();
    return data;
}

using Texts = std::vector<std::string>;

// The subject keys by ascending number, and the family IDs by ascending pedigree number.
Texts keysByNumber(const Numbering& numbering) {
    Texts keys;
    for (std::uint32_t n = 1; n <= numbering.subjectCount(); ++n) keys.push_back(numbering.keyOf(n).value_or("?"));
    return keys;
}
Texts familiesByNumber(const Numbering& numbering) {
    Texts families;
    for (std::uint32_t n = 1; n <= numbering.pedigreeCount(); ++n) families.emplace_back(numbering.familyIdOf(n));
    return families;
}

}  // namespace

TEST(InputTables, NumbersFollowFirstMentionWithProbandsFirstAndParentsWhenNamed) {
    // The child 3 of F1 comes before its parents; F2 is named by the proband file only; the parent
    // "-9" of F3 never has a record; the last record is incomplete.
    SubjectCounts counts;
    auto data = readTables(
        "F1 3 1 2 1 2\n"
        "F1 1 0 0 1 1\n"
        "F3 7 -9 0 2 2\n"
        "F1 2 0 0 2 1\n"
        "F1 9 0 0 1",
        "F1 3\nF2 5\tF1 1\n", false, &counts);

    EXPECT_EQ(keysByNumber(data->numbering), (Texts{"F1-3", "F2-5", "F1-1", "F1-2", "F3-7", "F3--9"}));
    EXPECT_EQ(familiesByNumber(data->numbering), (Texts{"F1", "F2", "F3"}));
    EXPECT_EQ(data->probands, (ProbandTable{{1, {1, 3}}, {2, {2}}}));

    ASSERT_EQ(data->pedigrees.recordCount(), 4u);
    EXPECT_EQ(
        std::vector<std::uint32_t>({counts.subjects, counts.males, counts.females, counts.unknownSex, counts.affected}),
        std::vector<std::uint32_t>({4, 2, 2, 0, 2}));
    struct Expected {
        std::uint32_t number, father, mother;
        std::int32_t sex;
        bool affected;
        const char *family, *id;
    };
    const Expected expected[] = {{1, 3, 4, 1, true, "F1", "3"},
                                 {3, 0, 0, 1, false, "F1", "1"},
                                 {5, 6, 0, 2, true, "F3", "7"},
                                 {4, 0, 0, 2, false, "F1", "2"}};
    for (std::size_t k = 0; k < 4; ++k) {
        const Subject& subject = data->pedigrees.record(k);
        // Held in its pedigree under its number.
        bool held = false;
        for (const auto& [pedigreeNumber, pedigree] : data->pedigrees)
            if (const auto it = pedigree.subjects.find(expected[k].number); it != pedigree.subjects.end())
                held = held || it->second == &subject;
        EXPECT_TRUE(held) << k;
        EXPECT_EQ(subject.fatherNumber, expected[k].father) << k;
        EXPECT_EQ(subject.motherNumber, expected[k].mother) << k;
        EXPECT_EQ(subject.number, expected[k].number) << k;
        EXPECT_EQ(subject.sex, expected[k].sex) << k;
        EXPECT_EQ(subject.affected, expected[k].affected) << k;
        EXPECT_EQ(data->numbering.individualIdOf(subject.number, expected[k].family), expected[k].id) << k;
        EXPECT_EQ(subject.recordIndex, k);
    }

    // F2 has a number but no pedigree; the pedigrees hold their subjects by number.
    ASSERT_EQ(data->pedigrees.size(), 2u);
    const auto f1 = data->pedigrees.find(1);
    ASSERT_TRUE(f1);
    EXPECT_EQ(f1->familyId, "F1");
    EXPECT_EQ(f1->subjects.size(), 3u);
    EXPECT_EQ(f1->subjects.find(3)->second, &data->pedigrees.record(1));
    ASSERT_TRUE(data->pedigrees.find(3));
    EXPECT_EQ(data->pedigrees.find(3)->familyId, "F3");
    EXPECT_FALSE(data->pedigrees.find(2));
}

TEST(InputTables, RepeatedRecordReplacesTheFirstInItsPedigreeButBothStayInFileOrder) {
    auto data = readTables("f 1 0 0 1 1\nF 1 0 0 1 1\nf 1 0 0 2 2\n");

    // Family IDs differing in letter case are two families.
    EXPECT_EQ(familiesByNumber(data->numbering), (Texts{"f", "F"}));
    ASSERT_EQ(data->pedigrees.recordCount(), 3u);
    EXPECT_EQ(data->pedigrees.record(2).recordIndex, 2u);
    const Pedigree f = *data->pedigrees.find(1);
    ASSERT_EQ(f.subjects.size(), 1u);
    EXPECT_EQ(f.subjects.begin()->second, &data->pedigrees.record(2));
    // The displaced subject is still alive for the genotype reading.
    EXPECT_EQ(data->pedigrees.record(0).sex, 1);
}

TEST(InputTables, PedigreesAndTheirSubjectsWalkByAscendingNumberWhateverTheOrderOfRecords) {
    // Families interleaved, the later one first, and a record repeating a key between two others.
    PedigreeMap pedigrees;
    std::vector<Subject*> added;
    for (const auto& [subject, pedigree] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{9, 4}, {5, 2}, {2, 2}, {8, 2}, {5, 2}, {3, 4}, {1, 2}})
        added.push_back(&pedigrees.addSubject(pedigree, pedigree == 2 ? "F2" : "F4", subject, 0, 0, 1, false));
    pedigrees.groupSubjects();
    EXPECT_EQ(pedigrees.size(), 2u);
    for (const std::uint32_t absent : {0u, 1u, 3u, 5u}) EXPECT_FALSE(pedigrees.find(absent)) << absent;
    std::vector<std::string> walk;
    for (const auto& [number, pedigree] : pedigrees) {
        std::string text = std::to_string(number).append(pedigree.familyId).append(1, ':');
        for (const auto& [subjectNumber, subject] : pedigree.subjects)
            text.append(1, ' ')
                .append(std::to_string(subjectNumber))
                .append(1, '=')
                .append(std::to_string(subject->recordIndex));
        walk.push_back(text);
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"2F2: 1=6 2=2 5=4 8=3", "4F4: 3=5 9=0"}));
    // The replaced subject lives on.
    EXPECT_EQ(added[1]->number, 5u);
    EXPECT_EQ(added[1]->recordIndex, 1u);
    EXPECT_TRUE(pedigrees.find(2)->subjects.find(7) == pedigrees.find(2)->subjects.end());
}

TEST(InputTables, OutputMapRecordsOfEverySnpOrOfTheChosenPair) {
    // A repeated name is a SNP of its own and goes to the output map with its own fields.
    const std::string bim = "1 a 0 1 A C\n1 a 0 1 G T\n2 b 0 2 AT G\n1 a 0 3 C -\n";
    std::string copy;
    auto single = readMap(bim, false, true, &copy);
    EXPECT_EQ(single->numberOfSnps, 4u);
    EXPECT_EQ(copy, bim);

    // An interaction run (SNPs 1 and 2 here) hands on only the chosen SNPs' records.
    auto interaction = readMap(bim, true, true, &copy);
    EXPECT_EQ(interaction->interactionSnp1, 1u);
    EXPECT_EQ(interaction->interactionSnp2, 2u);
    EXPECT_EQ(copy, "1 a 0 1 A C\n1 a 0 1 G T\n");
}

TEST(InputTables, GenotypeStreamStandsAfterTheHeader) {
    TempDir dir;
    writeFileSet(dir.path(), "in", {"F 1 0 0 1 1\n", "", {"0", "0"}});
    Options options;
    options.inputFileName = (dir / "in.bed").string();
    options.outputFileName = (dir / "out").string();
    PedigreeData data(options);
    showOnScreen() = false;
    MapText outputs;
    readInputFiles(data, outputs);
    resetOutputState();
    EXPECT_EQ(data.pedigrees.recordCount(), 1u);
    EXPECT_EQ(data.bedInput.tellg(), std::streampos(3));
    // The outputs begin once and end after the map, with the SNPs of an info block.
    EXPECT_EQ(outputs.begun, 1);
    EXPECT_EQ(outputs.text.str(), "1 snp1 0 1 A C\n1 snp2 0 2 A C\n");
    EXPECT_EQ(outputs.snpsPerInfoBlock, 2u);
}
