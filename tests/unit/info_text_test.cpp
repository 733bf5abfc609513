/*
 * Tests the fast info text from single genotype texts up to the threaded writer. Codes are put
 * into InfoCodes rows, GenotypeTexts turns a row into text, and InfoLineWriter joins such rows
 * into the lines of a trio. OrderedWriter is tested apart from these with makers that produce
 * simple groups: output must come in group order at each thread count, a failed write must end the
 * run, and a maker's exception must reach the caller.
 */
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "output/info_text.h"
#include "output/ordered_writer.h"

// The pieces of the fast info text: the genotype texts of every code, packed rows of codes, the lines
// of a trio, and the writer that makes groups of lines on worker threads and writes them in order.

using namespace trivexa;

namespace {

// Packs the codes as the only row of one trio, one SNP per code, and returns its text. The buffer
// holds the longest text for every code plus the slack; the end returned by appendRow sets the
// string's length.
std::string rowText(const GenotypeTexts& texts, const std::vector<unsigned> codes) {
    InfoCodes rows(1, 1, std::uint32_t(codes.size()));
    for (std::uint32_t s = 0; s < codes.size(); ++s) rows.set(0, 0, s, codes[s]);
    std::vector<char> text(codes.size() * texts.longest() + GenotypeTexts::kSlack);
    return std::string(text.data(), texts.appendRow(text.data(), rows.row(0, 0)));
}

}  // namespace

TEST(InfoText, EveryCodeOfEverySnpHasItsText) {
    // Short names (one store each), a name too long for that, and a SNP without an entry.
    const std::vector<AlleleNamePair> shortNames{{"A", "G"}, {"C", "T"}};
    // Three SNPs but two name pairs, so the last SNP has no entry. Its missing code 1 would still
    // read 0 0.
    const GenotypeTexts texts(shortNames, 3);
    EXPECT_EQ(rowText(texts, {0, 1, 2}), " A A 0 0 NoData  NoData");
    EXPECT_EQ(rowText(texts, {2, 3, 3}), " A G T T NoData NoData");

    const std::vector<AlleleNamePair> longNames{{"ACGTACGTAC", "G"}, {"C", "T"}};
    const GenotypeTexts longTexts(longNames, 2);
    // The longest text is the long allele twice, each with a leading space: 2 * (1 + 10) = 22
    // characters.
    EXPECT_EQ(longTexts.longest(), std::string(" ACGTACGTAC ACGTACGTAC").size());
    EXPECT_EQ(rowText(longTexts, {0, 3}), " ACGTACGTAC ACGTACGTAC T T");
    EXPECT_EQ(rowText(longTexts, {2, 1}), " ACGTACGTAC G 0 0");
    EXPECT_EQ(rowText(longTexts, {1, 2}), " 0 0 C T");
}

TEST(InfoText, LinesOfATrioWithEachBlockChoiceAndExchangedParents) {
    const std::vector<AlleleNamePair> names{{"A", "G"}, {"C", "T"}};
    const GenotypeTexts texts(names, 2);
    // Rows: father 2 3, mother 3 2, case 0 1, two pseudocontrols 2 0 and 1 3.
    InfoCodes rows(1, 5, 2);
    const unsigned codes[5][2] = {{2, 3}, {3, 2}, {0, 1}, {2, 0}, {1, 3}};
    for (unsigned r = 0; r < 5; ++r)
        for (std::uint32_t s = 0; s < 2; ++s) rows.set(0, r, s, codes[r][s]);
    // The closing 1 is how many pseudocontrols show the parents in order. The second one has them
    // exchanged, so with the father's block alone it prints the mother's codes 3 2, G G C T, where
    // the first prints 2 3, A G T T.
    TrioLines trio{"F1", "C1", 7, rows.row(0, 0), rows.row(0, 1), rows.row(0, 2), {rows.row(0, 3), rows.row(0, 4)}, 1};
    const struct {
        bool father, mother;
        const char* expected;
    } cases[] = {
        {false, false, "F1 C1 C1 7\nF1 C1-pseudo-1 C1 7\nF1 C1-pseudo-2 C1 7\n"},
        {true, false, "F1 C1 C1 7 A G T T A A 0 0\nF1 C1-pseudo-1 C1 7 A G T T A G C C\n"
                      "F1 C1-pseudo-2 C1 7 G G C T 0 0 T T\n"},
        {false, true, "F1 C1 C1 7 G G C T A A 0 0\nF1 C1-pseudo-1 C1 7 G G C T A G C C\n"
                      "F1 C1-pseudo-2 C1 7 A G T T 0 0 T T\n"},
        {true, true, "F1 C1 C1 7 A G T T G G C T A A 0 0\nF1 C1-pseudo-1 C1 7 A G T T G G C T A G C C\n"
                     "F1 C1-pseudo-2 C1 7 G G C T A G T T 0 0 T T\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.father) + std::to_string(c.mother));
        InfoLineWriter writer(texts, c.father, c.mother);
        // Starts with a character in it, to show that append() adds behind existing text.
        TextBuffer out{'x'};
        writer.append(out, trio);
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string("x") + c.expected);
    }
}

TEST(InfoText, GroupsAreWrittenInOrderAtEveryThreadCount) {
    const std::size_t groups = 200;
    std::string expected;
    for (std::size_t g = 0; g < groups; ++g) expected += "group " + std::to_string(g) + "\n";
    for (const unsigned threads : {1u, 2u, 3u, 8u, 33u}) {
        for (const bool slowWriter : {false, true}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + (slowWriter ? ", slow writer" : ""));
            OrderedWriter writer;
            writer.groups = groups;
            writer.threads = threads;
            // Each call returns a maker with its own generator, so makers share no random state;
            // mutable lets the draws advance it.
            writer.newMaker = [] {
                // Makers that take uneven times, so that groups are done out of order.
                return [random = std::mt19937(7)](std::size_t group, TextBuffer& text) mutable {
                    if (random() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
                    const std::string line = "group " + std::to_string(group) + "\n";
                    // The maker only appends, so it relies on getting an empty buffer: text left
                    // from an earlier group would be written twice.
                    text.insert(text.end(), line.begin(), line.end());
                };
            };
            std::size_t lastWritten = 0;
            // Receives the number of groups written so far, not an index: 1 after the first group
            // and 200 after the last.
            writer.afterGroup = [&](std::size_t written) {
                EXPECT_EQ(written, lastWritten + 1);
                lastWritten = written;
                // Holds up the writing so that the makers can get ahead of it.
                if (slowWriter) std::this_thread::sleep_for(std::chrono::microseconds(50));
            };
            std::ostringstream out;
            EXPECT_TRUE(writer.run(out));
            EXPECT_EQ(out.str(), expected);
            EXPECT_EQ(lastWritten, groups);
        }
    }
}

TEST(InfoText, AFailedWriteStopsAndAWorkersExceptionComesBack) {
    OrderedWriter writer;
    writer.groups = 1000;
    writer.threads = 4;
    // Atomic because makers on several threads count here.
    std::atomic<std::size_t> made{0};
    writer.newMaker = [&] {
        return [&](std::size_t, TextBuffer& text) {
            ++made;
            text.assign(1 << 16, 'x');
        };
    };
    // On Linux this device opens normally but fails each write for lack of space. Groups of 64 KiB
    // are larger than a usual stream buffer, so the failure appears early.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    EXPECT_FALSE(writer.run(full));
    // The bound is loose because other threads may have made groups ahead before the failure is
    // noticed.
    EXPECT_LT(made, 100u) << "groups were made after the failed write";

    // The same writer runs again after its failed run, still with 1000 groups and 4 threads.
    writer.newMaker = [] {
        return [](std::size_t group, TextBuffer&) {
            if (group == 500) throw std::bad_alloc();
        };
    };
    std::ostringstream out;
    // The exception thrown for group 500 must leave run() in the calling thread with its type
    // kept.
    EXPECT_THROW(writer.run(out), std::bad_alloc);
}
