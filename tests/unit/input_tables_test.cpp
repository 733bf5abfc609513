#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/pedigree_data.h"
#include "core/report.h"
#include "input/input_stage.h"
#include "support/cli.h"
#include "support/fixture.h"

using namespace trivexa;

// The tables that reading the input file set leaves in PedigreeData.

namespace {

struct Inputs {
    std::string fam = "";
    std::string bim = "";       // empty: the fixture's default map, one line per genotype block
    std::string probands = "";  // written as pro.txt and named when not empty
    bool interaction = false;
    bool infoFather = false;
};

// Writes the file set (all genotypes 0), reads it with the screen output off and returns the data.
std::unique_ptr<PedigreeData> readInputs(const TempDir& dir, const Inputs& inputs, std::size_t snps = 2) {
    std::size_t records = 0;
    {
        std::istringstream in(inputs.fam);
        std::string field;
        while (in >> field) ++records;
        records /= 6;
    }
    writeFileSet(dir.path(), "in", {inputs.fam, inputs.bim, std::vector<std::string>(snps, std::string(records, '0'))});
    std::string proband;
    if (!inputs.probands.empty()) {
        dir.write("pro.txt", inputs.probands);
        proband = (dir / "pro.txt").string();
    }
    Options options;
    options.inputFileName = (dir / "in.bed").string();
    options.outputFileName = (dir / "out").string();
    options.probandFileName = proband;
    if (inputs.interaction) {
        options.pseudocontrolsPerTrio = 15;
        options.snpNumber1 = 1;
        options.snpNumber2 = 2;
    }
    if (inputs.infoFather) {
        options.infoFileName = (dir / "info").string();
        options.infoFather = true;
    }
    auto data = std::make_unique<PedigreeData>(options);
    showOnScreen() = false;
    readInputFiles(*data);
    resetOutputState();
    return data;
}

using Numbers = NumberTable;

}  // namespace

TEST(InputTables, NumbersFollowFirstMentionWithProbandsFirstAndParentsWhenNamed) {
    TempDir dir;
    // The child 3 of F1 comes before its parents; F2 is named by the proband file only; the parent
    // "-9" of F3 never has a record.
    auto data = readInputs(dir, {"F1 3 1 2 1 2\n"
                                 "F1 1 0 0 1 1\n"
                                 "F3 7 -9 0 2 2\n"
                                 "F1 2 0 0 2 1\n",
                                 "", "F1 3\nF2 5\tF1 1\n"});

    EXPECT_EQ(data->subjectNumbers,
              (Numbers{{"F1-3", 1}, {"F2-5", 2}, {"F1-1", 3}, {"F1-2", 4}, {"F3-7", 5}, {"F3--9", 6}}));
    EXPECT_EQ(data->pedigreeNumbers, (Numbers{{"F1", 1}, {"F2", 2}, {"F3", 3}}));
    EXPECT_EQ(data->probands, (std::map<std::uint32_t, std::set<std::uint32_t>>{{1, {1, 3}}, {2, {2}}}));

    ASSERT_EQ(data->subjectList.size(), 4u);
    struct Expected {
        std::uint32_t number, father, mother;
        std::int32_t sex;
        bool affected;
        const char* id;
    };
    const Expected expected[] = {
        {1, 3, 4, 1, true, "3"}, {3, 0, 0, 1, false, "1"}, {5, 6, 0, 2, true, "7"}, {4, 0, 0, 2, false, "2"}};
    for (std::size_t k = 0; k < 4; ++k) {
        const Subject& subject = *data->subjectList[k];
        // Held in its pedigree under its number.
        bool held = false;
        for (const auto& [pedigreeNumber, pedigree] : data->pedigrees)
            if (const auto it = pedigree.subjects.find(expected[k].number); it != pedigree.subjects.end())
                held = held || it->second == &subject;
        EXPECT_TRUE(held) << k;
        EXPECT_EQ(subject.fatherNumber, expected[k].father) << k;
        EXPECT_EQ(subject.motherNumber, expected[k].mother) << k;
        EXPECT_EQ(subject.sex, expected[k].sex) << k;
        EXPECT_EQ(subject.affected, expected[k].affected) << k;
        EXPECT_EQ(subject.individualId, expected[k].id) << k;
        EXPECT_EQ(subject.recordIndex, k);
        EXPECT_NE(dynamic_cast<const SubjectOneSnp*>(&subject), nullptr) << k;
    }

    // F2 has a number but no pedigree; the pedigrees hold their subjects by number.
    ASSERT_EQ(data->pedigrees.size(), 2u);
    const Pedigree& f1 = data->pedigrees.at(1);
    EXPECT_EQ(f1.familyId, "F1");
    EXPECT_EQ(f1.subjects.size(), 3u);
    EXPECT_EQ(f1.subjects.at(3), data->subjectList[1]);
    EXPECT_EQ(data->pedigrees.at(3).familyId, "F3");
    EXPECT_EQ(data->pedigrees.count(2), 0u);
}

TEST(InputTables, RepeatedRecordReplacesTheFirstInItsPedigreeButBothStayInFileOrder) {
    TempDir dir;
    auto data = readInputs(dir, {"f 1 0 0 1 1\nF 1 0 0 1 1\nf 1 0 0 2 2\n"});

    // Family IDs differing in letter case are two families.
    EXPECT_EQ(data->pedigreeNumbers, (Numbers{{"f", 1}, {"F", 2}}));
    ASSERT_EQ(data->subjectList.size(), 3u);
    EXPECT_EQ(data->subjectList[2]->recordIndex, 2u);
    const Pedigree& f = data->pedigrees.at(1);
    ASSERT_EQ(f.subjects.size(), 1u);
    EXPECT_EQ(f.subjects.at(1), data->subjectList[2]);
    // The displaced subject is still alive for the genotype reading.
    EXPECT_EQ(data->subjectList[0]->sex, 1);
}

TEST(InputTables, PedigreesAndTheirSubjectsWalkByAscendingNumberWhateverTheOrderOfRecords) {
    // Families interleaved, the later one first, and a record repeating a key between two others.
    PedigreeMap pedigrees;
    std::vector<Subject*> added;
    for (const auto& [subject, pedigree] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{9, 4}, {5, 2}, {2, 2}, {8, 2}, {5, 2}, {3, 4}, {1, 2}}) {
        Subject& made = pedigrees.newSubject(false, 0, 0, 1, false, std::to_string(added.size()));
        added.push_back(
            &addSubject(pedigrees, subject, made, pedigree, std::string(1, 'F').append(std::to_string(pedigree))));
    }
    EXPECT_EQ(pedigrees.size(), 2u);
    EXPECT_EQ(pedigrees.count(1) + pedigrees.count(3) + pedigrees.count(5), 0u);
    std::vector<std::string> walk;
    for (const auto& [number, pedigree] : pedigrees) {
        std::string text = std::to_string(number).append(pedigree.familyId).append(1, ':');
        for (const auto& [subjectNumber, subject] : pedigree.subjects)
            text.append(1, ' ').append(std::to_string(subjectNumber)).append(1, '=').append(subject->individualId);
        walk.push_back(text);
    }
    EXPECT_EQ(walk, (std::vector<std::string>{"2F2: 1=6 2=2 5=4 8=3", "4F4: 3=5 9=0"}));
    // The replaced subject lives on.
    EXPECT_EQ(added[1]->individualId, "1");
    EXPECT_EQ(pedigrees.at(2).subjects.count(7), 0u);
}

TEST(InputTables, InteractionRunsMakeTwoSnpSubjects) {
    TempDir dir;
    auto data = readInputs(dir, {"F 1 0 0 1 1\nF 2 0 0 2 2\n", "", "", true});
    ASSERT_EQ(data->subjectList.size(), 2u);
    for (const Subject* subject : data->subjectList) EXPECT_NE(dynamic_cast<const SubjectTwoSnps*>(subject), nullptr);
    EXPECT_EQ(data->interactionSnp1, 1u);
    EXPECT_EQ(data->interactionSnp2, 2u);
}

TEST(InputTables, AlleleNamesOfEverySnpOnlyWithParentColumns) {
    // A repeated name is a SNP of its own and keeps its own allele names.
    const std::string bim = "1 a 0 1 A C\n1 a 0 1 G T\n2 b 0 2 AT G\n1 a 0 3 C -\n";
    TempDir dir;
    auto withInfo = readInputs(dir, {"F 1 0 0 1 1\n", bim, "", false, true}, 4);
    EXPECT_EQ(withInfo->numberOfSnps, 4u);
    EXPECT_EQ(withInfo->alleleNames,
              (AlleleNames{{1, {"A", "C"}}, {2, {"G", "T"}}, {3, {"AT", "G"}}, {4, {"C", "-"}}}));

    TempDir plain;
    EXPECT_TRUE(readInputs(plain, {"F 1 0 0 1 1\n", bim}, 4)->alleleNames.empty());

    // An interaction run (SNPs 1 and 2 here) keeps the names of the chosen SNPs only.
    TempDir pair;
    auto interaction = readInputs(pair, {"F 1 0 0 1 1\n", bim, "", true, true}, 4);
    EXPECT_EQ(interaction->alleleNames, (AlleleNames{{1, {"A", "C"}}, {2, {"G", "T"}}}));
}

TEST(InputTables, GenotypeStreamStandsAfterTheHeader) {
    TempDir dir;
    auto data = readInputs(dir, {"F 1 0 0 1 1\n"});
    EXPECT_EQ(data->bedInput.tellg(), std::streampos(3));
}
