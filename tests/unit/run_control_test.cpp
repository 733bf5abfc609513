/*
 * Checks the small text and rule functions behind a run against tables of literal expectations:
 * run time wording, file names, number reading and printing, option reading, and the facts that
 * follow from the options. Most tests loop over a local array of rows with EXPECT checks, so one
 * wrong row does not hide the rows after it. The screen flag, the log stream and the end-of-run
 * handler are state shared by the whole process, so a test that changes them must call
 * resetOutputState before it returns. optionsOf does that for the option tests, which is why the
 * screen flag itself is checked through a direct call to readOptions.
 */
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/option_reading.h"
#include "app/option_suggestion.h"
#include "app/run_texts.h"
#include "core/file_names.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "support/cli.h"

using namespace trivexa;

namespace {

// Fractions of a second are cut off, units that come to zero are left out, and the last two units
// are joined by "and". For example day + 3661 is 90061 seconds: 1 day leaves 3661, 1 hour leaves
// 61, 1 minute leaves 1, so all four units appear. In day + 61 the hours are zero and vanish from
// the text.
TEST(RunControlRunTime, TextForSeconds) {
    const double day = 86400;
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "less than one second"},
        {0.9, "less than one second"},
        {-5, "less than one second"},  // wall clock set back during the run
        {1, "1 second"},
        {1.9, "1 second"},
        {59, "59 seconds"},
        {60, "1 minute"},
        {61, "1 minute and 1 second"},
        {125, "2 minutes and 5 seconds"},
        {3600, "1 hour"},
        {3601, "1 hour and 1 second"},
        {3660, "1 hour and 1 minute"},
        {3661, "1 hour, 1 minute and 1 second"},
        {7260, "2 hours and 1 minute"},
        {day, "1 day"},
        {day + 7, "1 day and 7 seconds"},
        {day + 60, "1 day and 1 minute"},
        {day + 3600, "1 day and 1 hour"},
        {day + 3601, "1 day, 1 hour and 1 second"},
        {day + 3660, "1 day, 1 hour and 1 minute"},
        {day + 3661, "1 day, 1 hour, 1 minute and 1 second"},
        {day + 61, "1 day, 1 minute and 1 second"},
        {2 * day + 3 * 3600, "2 days and 3 hours"},
        {3 * day + 2 * 3600 + 2 * 60 + 2, "3 days, 2 hours, 2 minutes and 2 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(runTimeText(c.seconds), c.text) << c.seconds << " seconds";
}

// The ending is cut at the last dot of the last path component and ".log" is added. "a.b.c" is cut
// before ".c" and gives "a.b.log"; "x." loses its bare dot first, so the result has one dot and
// not two.
TEST(RunControlLogName, DerivedFromTheOutputName) {
    const struct {
        const char* output;
        const char* log;
    } cases[] = {
        {"out", "out.log"},
        {"out.bed", "out.log"},
        {"a.b.c", "a.b.log"},
        {"x.", "x.log"},
        {".out", ".out.log"},  // the first character is never taken as the dot
        {".", "..log"},
        {"a", "a.log"},
        {"./out", "./out.log"},
        // Only the last path component loses its ending: the log stays beside the outputs.
        {"dir.old/out", "dir.old/out.log"},
        {"../out", "../out.log"},
        {"d.x/a.b", "d.x/a.log"},
        {"d/.out", "d/.out.log"},
        {"d.x/", "d.x/.log"},
        {"results.v2/study", "results.v2/study.log"},
        {"", ""},  // no output name: no log file
    };
    // The quotes around the name keep the empty output name visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(defaultLogFileName(c.output), c.log) << '"' << c.output << '"';
}

// Leading zeros are accepted in any number tried here, so the length of a word cannot stand in for
// its range: the last valid row has 21 digits and still equals the largest 32-bit value.
TEST(RunControlNumbers, BothSourcesTakeOnlyDecimalDigitsInRange) {
    const struct {
        const char* text;
        std::uint32_t number;
    } valid[] = {
        {"0", 0}, {"7", 7}, {"007", 7}, {"4294967295", 4294967295u}, {"000000000004294967295", 4294967295u},
    };
    for (const auto& c : valid) {
        // 99 is the result of no row, so a call that returns true without storing a number fails
        // the next check.
        std::uint32_t number = 99;
        EXPECT_TRUE(decimalNumber(c.text, number)) << c.text;
        EXPECT_EQ(number, c.number) << c.text;
    }
    // In 32 bits 4294967296 would wrap to 0 and 4294967298 to 2, so overflow has to be noticed and
    // not just stored. The signs and the leading space are forms that the C library's number
    // functions would accept.
    for (const char* text :
         {"", "4294967296", "4294967298", "99999999999999999999999", "+5", "-5", "5x", "x5", "1.0", "0x1", " 7"}) {
        std::uint32_t number = 99;
        EXPECT_FALSE(decimalNumber(text, number)) << '"' << text << '"';
        EXPECT_EQ(number, 99u) << "a rejected word leaves the number unchanged: " << text;
    }
}

// The form is that of a default output stream: six significant digits without trailing zeros, so
// 123456.7 rounds to 123457, and an exponent from 1e6 upwards or for very small values. A NaN
// prints without its sign, which a stream by itself may show as "-nan".
TEST(RunControlFloat, DefaultStreamFormAndNan) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {50, "50"},
        {100, "100"},
        {100.0 / 3, "33.3333"},
        {200.0 / 3, "66.6667"},
        {2.5, "2.5"},
        {123456.7, "123457"},
        {1e6, "1e+06"},
        {1e-5, "1e-05"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatFloat(c.value), c.text);
    // Zero divided by zero is NaN in IEEE arithmetic and stays NaN when multiplied by 100. The
    // sign bit of such a NaN depends on the platform, so the text must not depend on it.
    const double zero = 0;
    EXPECT_EQ(formatFloat(zero / zero * 100), "nan");  // a percentage of a total of 0
    EXPECT_EQ(toString(0), "0");
    // This value would print as -1 if it passed through a signed 32-bit integer.
    EXPECT_EQ(toString(4294967295u), "4294967295");
}

// The ".bed" ending is matched in any mix of cases; the genotype name then stays as typed while
// the other two get lower-case endings, so "Study.BED" goes with "Study.bim". A compressed ending
// wins over a ".bed" before it, as in "data.bed.GZ". Another ending, such as ".bim", is part of a
// prefix and is kept.
TEST(RunControlFileSets, InputNames) {
    using Kind = InputFileSet::Kind;
    const struct {
        const char* input;
        Kind kind;
        const char* bed;
        const char* bim;
        const char* fam;
    } cases[] = {
        {"data.bed", Kind::BedFile, "data.bed", "data.bim", "data.fam"},
        {"Study.BED", Kind::BedFile, "Study.BED", "Study.bim", "Study.fam"},
        {"data.Bed", Kind::BedFile, "data.Bed", "data.bim", "data.fam"},
        {"dir.v2/data.bED", Kind::BedFile, "dir.v2/data.bED", "dir.v2/data.bim", "dir.v2/data.fam"},
        {".bed", Kind::BedFile, ".bed", ".bim", ".fam"},
        {"data", Kind::Prefix, "data.bed", "data.bim", "data.fam"},
        {"ab", Kind::Prefix, "ab.bed", "ab.bim", "ab.fam"},
        {"gz", Kind::Prefix, "gz.bed", "gz.bim", "gz.fam"},
        {"data.bim", Kind::Prefix, "data.bim.bed", "data.bim.bim", "data.bim.fam"},
        {"data.bedx", Kind::Prefix, "data.bedx.bed", "data.bedx.bim", "data.bedx.fam"},
        {"data.gz", Kind::Compressed, "", "", ""},
        {"data.bed.GZ", Kind::Compressed, "", "", ""},
        {"data.gZ", Kind::Compressed, "", "", ""},
        {"data.gzip", Kind::Compressed, "", "", ""},
        {"dataGZIP", Kind::Compressed, "", "", ""},
        {"", Kind::None, "", "", ""},
    };
    // The Compressed and None rows expect three empty names, so a caller must look at the kind
    // before using a name.
    for (const auto& c : cases) {
        const InputFileSet set = inputFileSet(c.input);
        EXPECT_EQ(set.kind, c.kind) << c.input;
        EXPECT_EQ(set.genotypeFileName, c.bed) << c.input;
        EXPECT_EQ(set.mapFileName, c.bim) << c.input;
        EXPECT_EQ(set.familyFileName, c.fam) << c.input;
    }
}

// Unlike the input rule, only ".bed" and ".BED" count as endings here. "out.Bed" is therefore a
// prefix and gives "out.Bed.bim", where the same name as input would give "out.bim". A ".gz"
// ending is a plain prefix too.
TEST(RunControlFileSets, OutputNamesReplaceOnlyTwoEndings) {
    const struct {
        const char* output;
        const char* bim;
        const char* fam;
        const char* bed;
    } cases[] = {
        {"out", "out.bim", "out.fam", "out.bed"},
        {"out.bed", "out.bim", "out.fam", "out.bed"},
        {"out.BED", "out.bim", "out.fam", "out.BED"},
        {"out.Bed", "out.Bed.bim", "out.Bed.fam", "out.Bed.bed"},
        {"out.gz", "out.gz.bim", "out.gz.fam", "out.gz.bed"},
        {"res/out.v1", "res/out.v1.bim", "res/out.v1.fam", "res/out.v1.bed"},
        {"bed", "bed.bim", "bed.fam", "bed.bed"},
    };
    for (const auto& c : cases) {
        const OutputFileSet set = outputFileSet(c.output);
        EXPECT_EQ(set.mapFileName, c.bim) << c.output;
        EXPECT_EQ(set.familyFileName, c.fam) << c.output;
        EXPECT_EQ(set.genotypeFileName, c.bed) << c.output;
    }
}

// Reads the options of one command line; restores the screen flag that "-so" clears.
Options optionsOf(std::vector<std::string> args) {
    // The program name takes index 0 as on a real command line. It has to go in before the
    // pointers are collected below, because the insertion moves the strings they would point to.
    args.insert(args.begin(), "trivexa");
    std::vector<const char*> argv;
    for (const auto& arg : args) argv.push_back(arg.c_str());
    // The closing null pointer matches what main receives; the count passed on is args.size(),
    // which leaves it out.
    argv.push_back(nullptr);
    Options options = readOptions(int(args.size()), argv.data());
    resetOutputState();
    return options;
}

// The last file name given wins, while the parent flags add up: "-info-fa a -info-ma b" ends with
// "b" and both flags. A plain "-info" replaces the name and leaves the flags alone.
TEST(RunControlOptionReading, InfoOptionsSetFlagsThatNoLaterOptionClears) {
    const struct {
        std::vector<std::string> args;
        const char* infoFileName;
        bool father;
        bool mother;
    } cases[] = {
        {{"-info", "a"}, "a", false, false},
        {{"-info-fa", "a"}, "a", true, false},
        {{"-info-ma", "a"}, "a", false, true},
        {{"-info-fama", "a"}, "a", true, true},
        {{"-info-fa", "a", "-info-ma", "b"}, "b", true, true},
        {{"-info-fa", "a", "-info", "c"}, "c", true, false},
        {{"-info", "a", "-info-fama", ""}, "", true, true},  // an empty name is a value
    };
    for (const auto& c : cases) {
        const Options options = optionsOf(c.args);
        EXPECT_EQ(options.infoFileName, c.infoFileName) << testing::PrintToString(c.args);
        EXPECT_EQ(options.infoFather, c.father) << testing::PrintToString(c.args);
        EXPECT_EQ(options.infoMother, c.mother) << testing::PrintToString(c.args);
    }
}

// One long command line also shows that each option takes exactly its own values, since one too
// many or too few would shift every word after it. The two SNP numbers keep the order given, 9
// before 3.
TEST(RunControlOptionReading, Values) {
    const Options set = optionsOf({"-info-maxsnps", "35", "-snpnos", "9", "3", "-snpnames", "rs1", "rs2", "-xtrio",
                                   "-cepg", "-pc15", "-pro", "p.txt", "-log", "run.txt", "-so"});
    EXPECT_EQ(set.infoMaxSnps, 35u);
    EXPECT_EQ(set.snpNumber1, 9u);
    EXPECT_EQ(set.snpNumber2, 3u);
    EXPECT_EQ(set.snpName1, "rs1");
    EXPECT_EQ(set.snpName2, "rs2");
    EXPECT_TRUE(set.allowExtraTrios);
    EXPECT_TRUE(set.cepg);
    EXPECT_EQ(numberOf(set.pseudocontrolsPerTrio), 15u);
    EXPECT_EQ(set.probandFileName, "p.txt");
    EXPECT_EQ(set.logFileName, "run.txt");

    // A value may begin with "-" when it is no option name.
    EXPECT_EQ(optionsOf({"-o", "-out"}).outputFileName, "-out");
    // The first command line above contained "-so", so this holds only because optionsOf has reset
    // the flag.
    EXPECT_TRUE(showOnScreen());
    // "-so" clears the screen flag.
    std::vector<const char*> argv{"trivexa", "-so", nullptr};
    // Called directly because optionsOf would reset the flag before it could be looked at.
    readOptions(2, argv.data());
    EXPECT_FALSE(showOnScreen());
    resetOutputState();

    // The second name decides: with it the mode is on even if the first is empty, and without it
    // the mode is off.
    EXPECT_TRUE(interactionMode(optionsOf({"-snpnames", "", "b"})));
    EXPECT_FALSE(interactionMode(optionsOf({"-snpnames", "a", ""})));
}

// One edit: a character inserted, removed or changed, or two neighbours swapped; nothing else.
TEST(RunControlSuggestion, OneEditApart) {
    // Both argument orders are tried for an insertion. Several of the refused pairs are two edits
    // apart: "-cpge" needs two swaps to become "-cepg", and "-abcd" needs a swap and a change to
    // become "-acbe". Equal words are refused as well, since they are no edit apart.
    const struct {
        const char* a;
        const char* b;
        bool close;
    } cases[] = {
        {"-xtro", "-xtrio", true},    {"-xtrio", "-xtro", true},    {"x-xtrio", "-xtrio", true},
        {"-xtrioo", "-xtrio", true},  {"-pc2", "-pc1", true},       {"-cpeg", "-cepg", true},
        {"-cegp", "-cepg", true},     {"c-epg", "-cepg", true},     {"", "a", true},
        {"-xtrio", "-xtrio", false},  {"-cpge", "-cepg", false},    {"-pc22", "-pc1", false},
        {"-xtr", "-xtrio", false},    {"-ab", "-bc", false},        {"-cepgx", "-cepxy", false},
        {"", "", false},              {"-abc", "-acb", true},       {"-abcd", "-acbe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(oneEditApart(c.a, c.b), c.close) << c.a << " " << c.b;
}

// With "-cepg" the expected count is twice the chosen number plus one: 1 gives 3, 3 gives 7 and 15
// gives 31. Genotype columns are expected in the rows where a parent flag comes with a file name,
// and an empty name turns both info facts off.
TEST(RunControlDerivedFacts, FollowFromTheOptions) {
    const struct {
        std::vector<std::string> args;
        bool interaction;
        bool infoFile;
        bool genotypeColumns;
        std::uint32_t pseudocontrols;
    } cases[] = {
        {{"-snpnos", "5", "0"}, false, false, false, 1},  // a first SNP alone requests nothing
        {{"-snpnames", "", "rs2", "-pc15"}, true, false, false, 15},
        {{"-snpnos", "1", "2", "-pc15", "-cepg", "-info", "i.txt"}, true, true, false, 31},
        {{"-info-fa", "i.txt", "-cepg"}, false, true, true, 3},
        {{"-info-ma", ""}, false, false, false, 1},  // the flag without a file name writes no info file
        {{"-pc3", "-cepg", "-info-fama", "i.txt"}, false, true, true, 7},
        {{"-pc3"}, false, false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Options options = optionsOf(c.args);
        EXPECT_EQ(interactionMode(options), c.interaction);
        EXPECT_EQ(infoFileWanted(options), c.infoFile);
        EXPECT_EQ(infoHasGenotypeColumns(options), c.genotypeColumns);
        EXPECT_EQ(pseudocontrolCount(options), c.pseudocontrols);
    }
}

}  // namespace

// The handler throws a type local to this test, so control leaves fail and returns here instead of
// ending the process, and EXPECT_THROW cannot be satisfied by some other exception.
TEST(RunControlErrorExit, FlushesThenEndsThroughTheSetHandler) {
    struct RunEnded {};
    TempDir dir;
    const std::filesystem::path log = dir / "run.log";
    logStream().open(log);
    outputState().endRun = [] { throw RunEnded{}; };
    testing::internal::CaptureStderr();
    EXPECT_THROW(fail("\nOutput file not set!\n\n"), RunEnded);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nOutput file not set!\n\n");
    // The log holds the whole message before the run ends, without being closed.
    std::ifstream in(log);
    // A second stream on the same file sees only what has been flushed, so text left in the log's
    // buffer would make this come up short.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\nOutput file not set!\n\n");

    // Closes the log while its directory object is still alive, and removes the throwing handler
    // so that a later test does not inherit it.
    resetOutputState();
    EXPECT_FALSE(logStream().is_open());
    EXPECT_EQ(outputState().endRun, nullptr);
}
