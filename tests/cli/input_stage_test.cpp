/*
 * Runs the command-line program on small file sets in a temporary folder and checks what it
 * prints, logs and leaves on disk. The expected text is built in the order of output: kBanner, the
 * parameter echo, any info-file description, then the counts of subjects and SNPs.
 * expectStageOutput compares that text with the start of a run that goes on, while expectError
 * takes it as the whole output of a run that stopped. The .bed must fit both the map and the
 * family file, so writeTrioSet is given SNP and record counts along with the texts. Where a run
 * stops can be read from the expected text: a map or proband error comes before the counts, a
 * length error after them.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/fixture.h"
#include "support/report_text.h"

// Reading the input file set, end to end: names, header checks, SNP map, family and proband files,
// the info-file limit and column ranges, and the messages of every failure.

namespace {

// A trio: father 1, mother 2, affected child 3.
const std::string kTrioFam = "F1 1 0 0 1 1\nF1 2 0 0 2 1\nF1 3 1 2 1 2\n";

// `extra` goes in before the pseudocontrol line. Lines that come after it are passed through
// `count`, which brings its own line end, as in "1\nProband file: pro.txt\n". The log is taken to
// be the output name plus .log, so a run with -log, or with an output name ending in .bed, needs
// its own text.
std::string echo(const std::string& input, const std::string& output = "out", const std::string& extra = "",
                 const std::string& count = "1\n") {
    return "Parameters:\nInput file: " + input + "\nOutput file: " + output + "\nLog file: " + output + ".log\n" +
           extra + "Number of pseudocontrols per trio: " + count;
}

// Fits kTrioFam and no other family file: father and case are male, which gives 2 of 3 or
// 66.6667%, and the case alone is affected. `snps` changes just the last line.
std::string trioCounts(unsigned snps) {
    return "\nNumber of subjects: 3"
           "\n          Males: 2 (66.6667%)"
           "\n          Females: 1 (33.3333%)"
           "\n          Unknown sex: 0 (0%)"
           "\n          Affected: 1 (33.3333%)"
           "\n          Unaffected: 2 (66.6667%)"
           "\nNumber of SNPs: " +
           std::to_string(snps) + "\n\n";
}

// The default map of `snps` SNPs, "1 snpK 0 K A C".
std::string defaultBim(unsigned snps) {
    std::string bim;
    for (unsigned k = 1; k <= snps; ++k) bim += "1 snp" + std::to_string(k) + " 0 " + std::to_string(k) + " A C\n";
    return bim;
}

// A complete file set of the trio whose map is `bim` with `snps` SNP blocks (all genotypes 0).
void writeTrioSet(const TempDir& dir, const std::string& prefix, const std::string& bim, unsigned snps,
                  const std::string& fam = kTrioFam, std::size_t records = 3) {
    // `records` is the number of codes in a block and must equal the complete records in `fam`;
    // three records at two bits each fill one byte per SNP. With a wrong number the run could be
    // refused for the length of its .bed before it reaches what the test is about.
    writeFileSet(dir.path(), prefix, {fam, bim, std::vector<std::string>(snps, std::string(records, '0'))});
}

// The run printed `expected` first (the later stages print more after it) and ended well.
void expectStageOutput(const RunResult& run, const std::string& expected) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, expected.size()), expected);
    EXPECT_EQ(run.err, "");
}

// The run stopped with `error` on the error stream after printing `out`; the log holds both, and no
// output file (nor a temporary one) is left.
void expectError(const TempDir& dir, const RunResult& run, const std::string& out, const std::string& error) {
    // The whole output is compared, so a single line printed past the point of failure is a
    // mismatch. The file names are fixed: callers need -o out, no -log, and a folder without
    // outputs from an earlier run.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(dir.read("out.log"), out + error);
    for (const std::string name : {"out.bim", "out.bed", "out.fam"}) EXPECT_FALSE(dir.exists(name)) << name;
    EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
}

}  // namespace

// The last four characters count as an ending if they spell .bed in any mix of cases, and the rest
// is the prefix for the .fam and .bim. Other names are prefixes as a whole, so data.txt leads to
// data.txt.bed. The name "ab" is shorter than the ending itself.
TEST(InputStageNames, BedEndingInAnyCaseOrAPrefixNamesTheFileSet) {
    struct Case {
        std::string input;   // the "-i" value
        std::string prefix;  // the file set on disk
        std::string genotypeFile;
    };
    for (const Case& c : {Case{"data.bed", "data", "data.bed"}, Case{"Study.BED", "Study", "Study.BED"},
                          Case{"data.Bed", "data", "data.Bed"}, Case{"data.bED", "data", "data.bED"},
                          Case{"data", "data", "data.bed"}, Case{"data.txt", "data.txt", "data.txt.bed"},
                          Case{"ab", "ab", "ab.bed"}, Case{"dir/x", "dir/x", "dir/x.bed"}}) {
        SCOPED_TRACE(c.input);
        TempDir dir;
        std::filesystem::create_directory(dir / "dir");
        writeTrioSet(dir, c.prefix, defaultBim(2), 2);
        // writeTrioSet wrote the genotypes as prefix.bed. Where the -i value spells the ending
        // differently, the file on disk must carry that spelling, because the name is opened as
        // given: Study.bed becomes Study.BED.
        if (c.genotypeFile != c.prefix + ".bed")
            std::filesystem::rename(dir / (c.prefix + ".bed"), dir / c.genotypeFile);
        expectStageOutput(runTrivexa(dir.path(), {"-i", c.input, "-o", "out"}),
                          kBanner + echo(c.input) + trioCounts(2));
    }
}

// The order is .bed, .fam, .bim, and the first one absent is named: with Study.Bed alone on disk
// the .fam is reported, although the .bim is absent too. A given .bed name is used as typed while
// derived endings are lower case, so Study.bed does not serve for Study.BED, nor Study.BIM for
// Study.bim. The cases need a file system that tells upper from lower case.
TEST(InputStageNames, MissingFilesAreNamedAsDerivedAndTestedInOrder) {
    struct Case {
        std::string input;
        std::vector<std::string> present;  // the files on disk
        std::string error;
    };
    for (const Case& c :
         {Case{
              "Study.BED", {"Study.bed", "Study.fam", "Study.bim"}, "\nCannot read binary genotype file: Study.BED!\n"},
          Case{"Study", {}, "\nCannot read binary genotype file: Study.bed!\n"},
          Case{"Study.Bed", {"Study.Bed"}, "\nCannot read corresponding family file: Study.fam!\n"},
          Case{"Study", {"Study.bed", "Study.bim"}, "\nCannot read corresponding family file: Study.fam!\n"},
          Case{"Study.BED", {"Study.BED", "Study.fam"}, "\nCannot read SNP file: Study.bim!\n"},
          Case{"Study", {"Study.bed", "Study.fam", "Study.BIM"}, "\nCannot read SNP file: Study.bim!\n"}}) {
        SCOPED_TRACE(c.input + " with " + std::to_string(c.present.size()) + " files");
        TempDir dir;
        for (const std::string& name : c.present) {
            // The last three characters choose the contents: a family file, a map of one SNP, or
            // else a .bed with one block for the trio. The files present are therefore well
            // formed, which leaves the absent one as the cause of the error.
            const std::string ending = name.substr(name.size() - 3);
            dir.write(name, ending == "fam"                      ? kTrioFam
                            : ending == "bim" || ending == "BIM" ? defaultBim(1)
                                                                 : bedBytes({"000"}));
        }
        expectError(dir, runTrivexa(dir.path(), {"-i", c.input, "-o", "out"}), kBanner + echo(c.input), c.error);
        // The output map is created only once the input map is open.
        EXPECT_FALSE(dir.exists("out.bim"));
    }
}

// The folder holds no input at all, so a run that got as far as opening one would report an
// unreadable genotype file instead. An ending of gz or gzip is enough: datagzip has no dot, and
// .gz has nothing before it.
TEST(InputStageNames, CompressedNamesAreRejectedBeforeAnyFileIsOpened) {
    for (const std::string input :
         {"data.gz", "data.GZ", "data.Gz", "data.bed.gz", "data.gzip", "data.GZIP", "datagzip", ".gz"}) {
        SCOPED_TRACE(input);
        TempDir dir;
        expectError(dir, runTrivexa(dir.path(), {"-i", input, "-o", "out"}), kBanner + echo(input),
                    "gzipped files are not handled, please use a .bed file instead!\n");
        EXPECT_FALSE(dir.exists("out.bim"));
    }
}

// The first two bytes must be 6c 1b, and they are tested before the third: 6d 1b 00 is reported as
// old, not as individual-major. After a correct pair a third byte of 00 is refused, while the
// others tried here (01, 02 and ff) pass. A file too short to hold three bytes counts as old.
TEST(InputStageHeader, HeaderBytesDecideOnTheErrorChannel) {
    const std::string oldVersion = "Detected an old version .bed file, please update this file using PLINK!\n";
    const std::string individualMajor =
        "Detected a .bed file in \"individual-major\" mode, please update this file using PLINK!\n";
    struct Case {
        std::string header;
        std::string message;  // empty: accepted
    };
    // The explicit lengths matter: a string built from the literal alone would end at its first
    // zero byte and turn 6c 1b 00 into two bytes.
    for (const Case& c :
         {Case{std::string("\x6c\x1b\x01", 3), ""}, Case{std::string("\x6c\x1b\x02", 3), ""},
          Case{std::string("\x6c\x1b\xff", 3), ""}, Case{std::string("\x6c\x1b\x00", 3), individualMajor},
          Case{std::string("\x6c\x1c\x01", 3), oldVersion}, Case{std::string("\x1b\x6c\x01", 3), oldVersion},
          Case{std::string("\x00\x00\x00", 3), oldVersion}, Case{std::string("\x6d\x1b\x00", 3), oldVersion},
          Case{std::string("\x6c\x1b", 2), oldVersion}, Case{"", oldVersion}}) {
        SCOPED_TRACE(hex(c.header));
        TempDir dir;
        // Supplies the family file and the map; its .bed is replaced just below by the header
        // under test.
        writeTrioSet(dir, "in", defaultBim(1), 1);
        // The genotype block after the header keeps the accepted runs complete.
        dir.write("in.bed", c.header + std::string(c.message.empty() ? 1 : 0, '\0'));
        if (c.message.empty()) {
            expectStageOutput(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}),
                              kBanner + echo("in.bed") + trioCounts(1));
            continue;
        }
        expectError(dir, runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}), kBanner + echo("in.bed"), c.message);
    }
}

// With -so nothing reaches standard output, yet the error stream still gets the message and the
// log still holds banner, parameters and message. expectError does not fit here, because it
// expects the log to be the printed output plus the error.
TEST(InputStageHeader, HeaderMessageStaysOnTheErrorStreamWithScreenOff) {
    const std::string individualMajor =
        "Detected a .bed file in \"individual-major\" mode, please update this file using PLINK!\n";
    TempDir dir;
    writeTrioSet(dir, "in", defaultBim(1), 1);
    dir.write("in.bed", std::string("\x6c\x1b\x00", 3));
    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-so"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, individualMajor);
    EXPECT_EQ(dir.read("out.log"), kBanner + echo("in.bed") + individualMajor);
}

// The map is read as a stream of fields, six to a record, and line ends carry no meaning. In "C 2
// b" the C is the sixth field of the first record and the 2 starts the second. The output map has
// single blanks and one record per line, however the input was laid out.
TEST(InputStageSnpMap, RecordsAreFieldsInAnyWhiteSpaceAndEveryRecordIsASnp) {
    struct Case {
        const char* what;
        std::string bim;
        // The records the program should find. It also sets the number of blocks in the .bed, so a
        // different count by the program fails on the file's length as well as in the report.
        unsigned snps;
        std::string outputMap;
    };
    // The output shared by the rows that differ in white space alone.
    const std::string two = "1 a 0 10 A C\n2 b 0.5 20 G T\n";
    for (const Case& c : {
             Case{"final line end", "1 a 0 10 A C\n2 b 0.5 20 G T\n", 2, two},
             Case{"no final line end", "1 a 0 10 A C\n2 b 0.5 20 G T", 2, two},
             Case{"empty lines after the last", "1 a 0 10 A C\n2 b 0.5 20 G T\n\n\n  \n", 2, two},
             Case{"tabs, runs of blanks and CR LF", "1\ta\t0\t10\tA\tC\r\n  2   b 0.5\t 20 G  T \r\n", 2, two},
             Case{"one record over several lines, two on one", "1\na 0\n10 A\nC 2 b 0.5 20 G T", 2, two},
             // A repeated name is a SNP of its own, adjacent or apart, whole repeats included.
             Case{"adjacent repeat of a name", "1 a 0 10 A C\n3 a 9 99 T G\n2 b 0.5 20 G T\n", 3,
                  "1 a 0 10 A C\n3 a 9 99 T G\n2 b 0.5 20 G T\n"},
             Case{"equal names apart", "1 a 0 10 A C\n2 b 0.5 20 G T\n1 a 0 10 A C\n", 3, two + "1 a 0 10 A C\n"},
             Case{"whole records repeated", "1 a 0 1 A G\n1 a 0 1 A G\n2 b 0.5 22 CC T\n2 a 0 3 A G\n", 4,
                  "1 a 0 1 A G\n1 a 0 1 A G\n2 b 0.5 22 CC T\n2 a 0 3 A G\n"},
             Case{"names without an ID", "1 . 0 10 A C\n1 . 0 11 G T\n2 . 0 5 A C\n", 3,
                  "1 . 0 10 A C\n1 . 0 11 G T\n2 . 0 5 A C\n"},
             // The fields the file's end left unread keep those of the record before.
             Case{"incomplete last record", "1 a 0 10 A C\n2 b 0.5", 2, "1 a 0 10 A C\n2 b 0.5 10 A C\n"},
             Case{"incomplete record with the same name", "1 a 0 10 A C\n2 a", 2, "1 a 0 10 A C\n2 a 0 10 A C\n"},
         }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeTrioSet(dir, "in", c.bim, c.snps);
        expectStageOutput(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}),
                          kBanner + echo("in.bed") + trioCounts(c.snps));
        EXPECT_EQ(dir.read("out.bim"), c.outputMap);
    }
}

// For output names just .bed and .BED are replaced. The ending .Bed stays and gets .bim after it,
// unlike an input name, where the ending is dropped in any case.
TEST(InputStageSnpMap, OutputMapNameFollowsTheOutputName) {
    for (const auto& [output, map] : std::vector<std::pair<std::string, std::string>>{
             {"res.bed", "res.bim"}, {"res.BED", "res.bim"}, {"res.Bed", "res.Bed.bim"}, {"res", "res.bim"}}) {
        SCOPED_TRACE(output);
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(1), 1);
        EXPECT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", output, "-log", "run.txt"}).status, 0);
        EXPECT_EQ(dir.read(map), "1 snp1 0 1 A C\n");
    }
}

TEST(InputStageSnpMap, OnlyAutosomesOneToTwentyTwoPass) {
    std::string autosomes;
    for (int k = 1; k <= 22; ++k) autosomes += std::to_string(k) + " s" + std::to_string(k) + " 0 1 A C\n";
    TempDir dir;
    writeTrioSet(dir, "in", autosomes, 22);
    expectStageOutput(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}), kBanner + echo("in.bed") + trioCounts(22));
    EXPECT_EQ(dir.read("out.bim"), autosomes);

    // The refusal's last line names the remedy: -chrx for chromosome X, a rewrite by PLINK for codes
    // with a chr prefix, nothing for the others.
    const std::string rewrite = chrPrefixRemedy("in");
    // Codes are matched as text, not as numbers, so 01 and 1.0 fail beside 1, and x gets no remedy
    // although X does. The prefixes chr, Chr and CHR earn the rewrite line when a code such as 1,
    // 26, XY or MT follows; chr27, chr01 and chrx do not, and neither does the spelling cHr1. Y
    // alone has no remedy, but chrY has one.
    const struct {
        std::string code;
        std::string remedy;
    } refused[] = {
        {"X", kChromosomeXRemedy},
        {"23", kChromosomeXRemedy},
        {"XY", kChromosomeXRemedy},
        {"25", kChromosomeXRemedy},
        {"Y", ""},
        {"MT", ""},
        {"24", ""},
        {"26", ""},
        {"0", ""},
        {"01", ""},
        {"1.0", ""},
        {"x", ""},
        {"chr1", rewrite},
        {"chr22", rewrite},
        {"CHRX", rewrite},
        {"ChrXY", rewrite},
        {"chrY", rewrite},
        {"chrMT", rewrite},
        {"chr23", rewrite},
        {"chr26", rewrite},
        {"chr", ""},
        {"chr0", ""},
        {"chr01", ""},
        {"chr27", ""},
        {"chrx", ""},
        {"cHr1", ""},
        {"chr1_random", ""},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.code);
        TempDir bad;
        // The refused code sits between two good records, which shows that records after the first
        // are tested and that the message names the failing code.
        writeTrioSet(bad, "in", "1 a 0 1 A C\n" + row.code + " b 0 2 A C\n2 c 0 3 A C\n", 3);
        expectError(bad, runTrivexa(bad.path(), {"-i", "in.bed", "-o", "out"}), kBanner + echo("in.bed"),
                    chromosomeError(row.code, row.remedy));
    }
}

// The rewrite names the input's file-set prefix as the -i name gives it.
TEST(InputStageSnpMap, ChrPrefixRemedyNamesTheInputPrefix) {
    // A leading ./ is kept: ./in.bed gives ./in, not in.
    const struct {
        const char* input;
        const char* prefix;
    } rows[] = {{"in", "in"}, {"in.bed", "in"}, {"./in.bed", "./in"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        TempDir dir;
        writeTrioSet(dir, "in", "chr1 a 0 1 A C\n", 1);
        const RunResult run = runTrivexa(dir.path(), {"-i", row.input, "-o", "out"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, chromosomeError("chr1", chrPrefixRemedy(row.prefix)));
    }
}

// The second record repeats the name right after the first. A reader that skipped repeats before
// testing the chromosome would let the X through.
TEST(InputStageSnpMap, ChromosomeOfARepeatedNameIsTested) {
    TempDir dir;
    writeTrioSet(dir, "in", "1 a 0 1 A C\nX a 0 1 A C\n", 2);
    expectError(dir, runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}), kBanner + echo("in.bed"),
                chromosomeError("X", kChromosomeXRemedy));
}

// With no field to read, the chromosome code stays empty and is refused like other codes outside 1
// to 22. A map of white space alone behaves the same as one of no bytes.
TEST(InputStageSnpMap, EmptyMapStopsWithAnEmptyChromosomeCode) {
    for (const std::string bim : {"", "\n\n \t\n"}) {
        TempDir dir;
        writeFileSet(dir.path(), "in", {kTrioFam, "", {}});
        // Written after writeFileSet so that the map holds exactly these bytes, in place of
        // whatever that call put there.
        dir.write("in.bim", bim);
        expectError(dir, runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}), kBanner + echo("in.bed"),
                    chromosomeError(""));
    }
}

// The log needs a name of its own, since the default would be nodir/out.log in the same absent
// folder. echo() derives the log from the output name, so the expected text is spelled out here.
TEST(InputStageSnpMap, UnwritableOutputMapEndsTheRun) {
    TempDir dir;
    writeTrioSet(dir, "in", defaultBim(1), 1);
    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "nodir/out", "-log", "run.log"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, kBanner +
                           "Parameters:\nInput file: in.bed\nOutput file: nodir/out\nLog file: run.log\n"
                           "Number of pseudocontrols per trio: 1\n");
    EXPECT_EQ(run.err, "\nCannot write output file: nodir/out.bim!\n");
}

// The parameter line repeats numbers or names in command-line order, but the map holds the records
// by position: 7 and 2 give snp2, then snp7. A SNP chosen twice is written twice. The .bed still
// needs blocks for all eight SNPs, and the count printed is 8, not 2.
TEST(InputStageInteraction, ChosenRecordsAreWrittenInFileOrder) {
    const std::string bim = defaultBim(8);
    struct Case {
        std::vector<std::string> choice;
        std::string echoLine;
        std::string outputMap;
    };
    for (const Case& c : {
             Case{{"-snpnos", "7", "2"}, "Interaction using SNP numbers 7 and 2\n", "1 snp2 0 2 A C\n1 snp7 0 7 A C\n"},
             Case{{"-snpnos", "3", "3"}, "Interaction using SNP numbers 3 and 3\n", "1 snp3 0 3 A C\n1 snp3 0 3 A C\n"},
             Case{{"-snpnames", "snp8", "snp1"},
                  "Interaction using SNP names snp8 and snp1\n",
                  "1 snp1 0 1 A C\n1 snp8 0 8 A C\n"},
             // A first number alone requests nothing, so the first SNP may be given by name.
             Case{{"-snpnames", "snp5", "snp4"},
                  "Interaction using SNP names snp5 and snp4\n",
                  "1 snp4 0 4 A C\n1 snp5 0 5 A C\n"},
         }) {
        SCOPED_TRACE(c.echoLine);
        TempDir dir;
        writeTrioSet(dir, "in", bim, 8);
        std::vector<std::string> args{"-i", "in.bed", "-o", "out", "-pc15"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        expectStageOutput(runTrivexa(dir.path(), args),
                          kBanner + echo("in.bed", "out", c.echoLine, "15\n") + trioCounts(8));
        EXPECT_EQ(dir.read("out.bim"), c.outputMap);
    }
}

// A repeated name is reported by the number of its last record and refused, although that number
// lies within the map. snp3 is at 3 and 6, so snp1 with snp3 becomes numbers 1 and 6; snp4 is at 4
// and 5 and becomes 5. Plain numbers fail when one of them is above 6, in either place. Names are
// compared with case, so Snp2 is not found.
TEST(InputStageInteraction, UnresolvedOrAmbiguousSnpsStopTheRun) {
    struct Case {
        std::vector<std::string> choice;
        std::string echoLine;
        std::string error;
    };
    // snp4 occurs twice, adjacent; snp3 twice, apart.
    const std::string bim = defaultBim(4) + "1 snp4 0 5 G T\n1 snp3 0 6 G T\n";
    // Follows a refusal of numbers, not that of an unknown name. The 6 is four default SNPs plus
    // the two appended to the map.
    const std::string count = "The SNP file has 6 SNPs.\n";
    for (const Case& c : {
             Case{{"-snpnos", "2", "99"},
                  "Interaction using SNP numbers 2 and 99\n",
                  "SNP numbers 2 and 99 are not valid!\n" + count},
             Case{{"-snpnos", "7", "5"},
                  "Interaction using SNP numbers 7 and 5\n",
                  "SNP numbers 7 and 5 are not valid!\n" + count},
             Case{{"-snpnames", "nope", "snp1"},
                  "Interaction using SNP names nope and snp1\n",
                  "SNP not found with name: nope!\n"},
             Case{{"-snpnames", "snp1", "Snp2"},
                  "Interaction using SNP names snp1 and Snp2\n",
                  "SNP not found with name: Snp2!\n"},
             Case{{"-snpnames", "snp1", "snp3"},
                  "Interaction using SNP names snp1 and snp3\n",
                  "SNP numbers 1 and 6 are not valid!\n" + count},
             Case{{"-snpnames", "snp2", "snp4"},
                  "Interaction using SNP names snp2 and snp4\n",
                  "SNP numbers 2 and 5 are not valid!\n" + count},
         }) {
        SCOPED_TRACE(c.error);
        TempDir dir;
        writeTrioSet(dir, "in", bim, 6);
        std::vector<std::string> args{"-i", "in.bed", "-o", "out", "-pc15"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        expectError(dir, runTrivexa(dir.path(), args), kBanner + echo("in.bed", "out", c.echoLine, "15\n"), c.error);
    }
}

// The length must be exactly 3 header bytes plus one block per SNP, where a block has a quarter of
// the family file's records in bytes, rounded up. Two SNPs and three records give 3 + 2 * 1 = 5.
// Interaction runs get the same test, even when the two chosen SNPs are the whole map.
TEST(InputStageGenotypeFile, LengthOtherThanMapAndFamilyDescribeIsRefused) {
    const auto longer = [](std::uint64_t expected, std::uint64_t found) {
        return bedLengthError("longer", expected, found);
    };
    const auto shorter = [](std::uint64_t expected, std::uint64_t found) {
        return bedLengthError("shorter", expected, found);
    };
    // Four records still fit one byte per block, so 5 bytes are expected. The blocks of that case
    // hold five codes and take two bytes each, so 3 + 2 * 2 = 7 are found. One missing subject
    // shows in the length here because it crosses a multiple of four.
    const std::string fourFam = kTrioFam + "F1 4 0 0 2 1\n";
    struct Case {
        const char* what;
        std::string fam;
        std::vector<std::string> blocks;  // written for a map of two SNPs
        std::string extra;                // bytes appended to the .bed
        std::vector<std::string> options;
        int status;
        std::string error;
    };
    for (const Case& c : {
             Case{"exact size", kTrioFam, {"000", "000"}, "", {}, 0, ""},
             Case{"one byte more",
                  kTrioFam,
                  {"000", "000"},
                  std::string(1, '\0'),
                  {},
                  1,
                  longer(5, 6)},
             Case{
                 "one block more", kTrioFam, {"000", "000", "000"}, "", {}, 1, longer(5, 6)},
             Case{"a family file short by one subject",
                  fourFam,
                  {"00000", "00000"},
                  "",
                  {},
                  1,
                  longer(5, 7)},
             Case{"an interaction run",
                  kTrioFam,
                  {"000", "000"},
                  std::string(1, '\0'),
                  {"-pc15", "-snpnos", "1", "2"},
                  1,
                  longer(5, 6)},
             Case{"one block less", kTrioFam, {"000"}, "", {}, 1, shorter(5, 4)},
             Case{"an interaction run one block short",
                  kTrioFam,
                  {"000"},
                  "",
                  {"-pc15", "-snpnos", "1", "2"},
                  1,
                  shorter(5, 4)},
         }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeFileSet(dir.path(), "in", {c.fam, defaultBim(2), c.blocks});
        // The old contents are read in full before write is called, so reading and rewriting the
        // same file in one statement works.
        dir.write("in.bed", dir.read("in.bed") + c.extra);
        std::vector<std::string> args{"-i", "in.bed", "-o", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult run = runTrivexa(dir.path(), args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.error);
        if (c.status == 1) {
            // The counts of the family file are printed last; nothing of the later stages runs.
            EXPECT_TRUE(run.out.ends_with("\nNumber of SNPs: 2\n\n")) << run.out;
            EXPECT_EQ(dir.read("out.log"), run.out + run.err);
            EXPECT_FALSE(dir.exists("out.fam"));
            EXPECT_FALSE(dir.exists("out.bed"));
        }
    }
}

// Percentages show six significant digits: 1 of 6 is 16.6667%. With no complete record the
// division is 0 by 0, which prints as nan, and the report still appears. A record needs six
// fields, so a final "A 2 0 0 2" is dropped, whereas an incomplete last record of the map is
// filled up and kept.
TEST(InputStageFamily, CountReportWithPercentages) {
    struct Case {
        const char* what;
        std::string fam;
        // Complete records in `fam`, passed on as the width of the genotype blocks. A repeated
        // record takes a place of its own, and an incomplete one takes none.
        std::size_t records;
        std::string counts;
    };
    for (const Case& c : {
             Case{"four subjects, one affected", "A 1 0 0 1 1\nA 2 0 0 2 1\nA 3 1 2 1 2\nA 4 1 2 2 1\n", 4,
                  "\nNumber of subjects: 4\n          Males: 2 (50%)\n          Females: 2 (50%)\n"
                  "          Unknown sex: 0 (0%)\n          Affected: 1 (25%)\n          Unaffected: 3 (75%)\n"},
             // Only "1", "2" and "2" count; the unaffected include the unknown phenotypes.
             Case{"codes that only look like sex and phenotype",
                  "A 1 0 0 01 2.0\nA 2 0 0 M -9\nA 3 0 0 2 2\nA 4 0 0 1.0 0\nA 5 0 0 0 1\nA 6 0 0 F x\n", 6,
                  "\nNumber of subjects: 6\n          Males: 0 (0%)\n          Females: 1 (16.6667%)\n"
                  "          Unknown sex: 5 (83.3333%)\n          Affected: 1 (16.6667%)\n"
                  "          Unaffected: 5 (83.3333%)\n"},
             Case{"no final line end, CR LF and tabs", "A\t1 0 0 1 2\r\nA 2\t0 0 1 2\r\nA 3 0 0 2 2", 3,
                  "\nNumber of subjects: 3\n          Males: 2 (66.6667%)\n          Females: 1 (33.3333%)\n"
                  "          Unknown sex: 0 (0%)\n          Affected: 3 (100%)\n          Unaffected: 0 (0%)\n"},
             Case{"incomplete last record dropped", "A 1 0 0 1 1\nA 2 0 0 2", 1,
                  "\nNumber of subjects: 1\n          Males: 1 (100%)\n          Females: 0 (0%)\n"
                  "          Unknown sex: 0 (0%)\n          Affected: 0 (0%)\n          Unaffected: 1 (100%)\n"},
             Case{"repeated record counted twice", "A 1 0 0 1 2\nA 1 0 0 1 2\n", 2,
                  "\nNumber of subjects: 2\n          Males: 2 (100%)\n          Females: 0 (0%)\n"
                  "          Unknown sex: 0 (0%)\n          Affected: 2 (100%)\n          Unaffected: 0 (0%)\n"},
             Case{"empty family file", "", 0,
                  "\nNumber of subjects: 0\n          Males: 0 (nan%)\n          Females: 0 (nan%)\n"
                  "          Unknown sex: 0 (nan%)\n          Affected: 0 (nan%)\n          Unaffected: 0 (nan%)\n"},
             Case{"only an incomplete record", "A 1 0 0 1\n", 0,
                  "\nNumber of subjects: 0\n          Males: 0 (nan%)\n          Females: 0 (nan%)\n"
                  "          Unknown sex: 0 (nan%)\n          Affected: 0 (nan%)\n          Unaffected: 0 (nan%)\n"},
         }) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(2), 2, c.fam, c.records);
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"});
        const std::string expected = kBanner + echo("in.bed") + c.counts + "Number of SNPs: 2\n\n";
        // Output and log are compared up to the SNP count; the exit status and the error stream
        // are not looked at in this test.
        EXPECT_EQ(run.out.substr(0, expected.size()), expected);
        EXPECT_EQ(dir.read("out.log").substr(0, expected.size()), expected);
    }
}

// The parameters are printed, the proband file among them, but no counts follow: the file is
// looked for before the report on subjects and SNPs.
TEST(InputStageProband, MissingProbandFileStopsAfterTheMapIsRead) {
    TempDir dir;
    writeTrioSet(dir, "in", defaultBim(3), 3);
    expectError(dir, runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pro", "nope.txt"}),
                kBanner + echo("in.bed") + "Proband file: nope.txt\n", "Proband file nope.txt not found!\n");
}

// A repeated pair, an empty file and a lone F1 without an individual ID neither stop the run nor
// change the counts. The proband line comes after the pseudocontrol line, so it is passed through
// echo's `count`.
TEST(InputStageProband, ProbandFileIsReadSilently) {
    for (const std::string probands : {"F1 3\n", "F1 3 F1\t3", "", "F1"}) {
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(1), 1);
        dir.write("pro.txt", probands);
        expectStageOutput(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pro", "pro.txt"}),
                          kBanner + echo("in.bed", "out", "", "1\nProband file: pro.txt\n") + trioCounts(1));
    }
}

// The default limit is 20 SNPs, and the map has 21. Plain -info adds no genotype columns and
// passes without a raised limit. The value 21 shows that a count equal to the limit is accepted,
// and 4294967295 that the largest 32-bit unsigned number works as one.
TEST(InputStageInfo, SnpLimitAppliesOnlyWithParentColumns) {
    const std::string limitError =
        "\nNumber of SNPs (21) exceeds max allowed for info file (20)!\n\n"
        "Change max allowed with \"-info-maxsnps n\" at your own peril!\n\n";
    const std::string description = infoDescription("info.txt");
    TempDir dir;
    writeTrioSet(dir, "in", defaultBim(21), 21);
    // Must come before the runs below, which share the folder: expectError would otherwise find
    // the output files that a successful run had left.
    expectError(dir, runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-info-fa", "info.txt"}),
                kBanner + echo("in.bed") + description, limitError);

    struct Case {
        std::vector<std::string> options;
        std::string ranges;
    };
    // The genotype columns start at 5 and take two per SNP for each person. 21 SNPs need 42, so
    // the parent fills 5 to 46 and the child 47 to 88.
    for (const Case& c : {
             Case{{"-info-fa", "info.txt", "-info-maxsnps", "21"},
                  "          Columns 5-46: father genotype info\n"
                  "          Columns 47-88: child/pseudocontrol genotype info\n"},
             Case{{"-info-ma", "info.txt", "-info-maxsnps", "4294967295"},
                  "          Columns 5-46: mother genotype info\n"
                  "          Columns 47-88: child/pseudocontrol genotype info\n"},
             Case{{"-info", "info.txt"}, ""},
         }) {
        SCOPED_TRACE(c.options.front());
        std::vector<std::string> args{"-i", "in.bed", "-o", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        expectStageOutput(runTrivexa(dir.path(), args),
                          kBanner + echo("in.bed") + description + c.ranges + trioCounts(21));
    }
}

// The blocks follow one another as father, mother, child, and each starts where the one before it
// ended, so leaving out a parent moves the later ranges down.
TEST(InputStageInfo, ColumnRangesSpanTwoColumnsPerSnpAndPerson) {
    const std::string description = infoDescription("info.txt");
    {
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(3), 3);
        // -info-fa and -info-ma together ask for both parents, and the name given last, info.txt,
        // is the one reported. Three SNPs make blocks of 6 columns: 5 to 10, 11 to 16 and 17 to
        // 22.
        expectStageOutput(
            runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-info-fa", "a", "-info-ma", "info.txt"}),
            kBanner + echo("in.bed") + description +
                "          Columns 5-10: father genotype info\n"
                "          Columns 11-16: mother genotype info\n"
                "          Columns 17-22: child/pseudocontrol genotype info\n" +
                trioCounts(3));
    }
    {
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(20), 20);
        // 20 SNPs meet the default limit exactly and pass. At 40 columns per person the father
        // takes 5 to 44 and the child 45 to 84.
        expectStageOutput(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-info-fa", "info.txt"}),
                          kBanner + echo("in.bed") + description +
                              "          Columns 5-44: father genotype info\n"
                              "          Columns 45-84: child/pseudocontrol genotype info\n" +
                              trioCounts(20));
    }
    {
        // In an interaction run any number of SNPs passes and the blocks hold the two chosen SNPs.
        TempDir dir;
        writeTrioSet(dir, "in", defaultBim(30), 30);
        // Two chosen SNPs give 4 columns per person whatever the size of the map, while the count
        // report still shows 30. The map is above the default limit of 20, yet no -info-maxsnps is
        // needed.
        expectStageOutput(
            runTrivexa(dir.path(),
                       {"-i", "in.bed", "-o", "out", "-pc15", "-snpnos", "30", "1", "-info-fama", "info.txt"}),
            kBanner + echo("in.bed", "out", "Interaction using SNP numbers 30 and 1\n", "15\n") + description +
                "          Columns 5-8: father genotype info\n"
                "          Columns 9-12: mother genotype info\n"
                "          Columns 13-16: child/pseudocontrol genotype info\n" +
                trioCounts(30));
    }
}

// Odd input must end in an ordinary exit status. Garbage in the family file is taken as fields and
// the run completes, while garbage in the map is refused over a chromosome code.
TEST(InputStageBadInput, BinaryGarbageNeverCrashes) {
    std::string garbage;
    // A fixed seed and unsigned arithmetic, which wraps without undefined behaviour, give the same
    // bytes in each run, so a failure can be repeated.
    unsigned state = 12345;
    for (int k = 0; k < 200000; ++k) {
        state = state * 1103515245u + 12345u;
        // No NUL byte, which refuses a text input as a whole before its fields are read.
        garbage.push_back(char(state >> 16) == '\0' ? '\1' : char(state >> 16));
    }
    // A single field of 1048576 characters, used both as an individual ID and as a SNP name.
    const std::string longField(1 << 20, 'x');
    std::string manyFields;
    for (int k = 0; k < 30000; ++k) manyFields += "F 1 0 0 1 2 ";
    struct Case {
        const char* what;
        std::string fam;
        std::string bim;
        int status;
        std::string errorStart;
    };
    for (const Case& c :
         {Case{"garbage family file", garbage, defaultBim(1), 0, ""},
          Case{"garbage map file", kTrioFam, garbage, 1, "Trivexa is not designed for use with chromosome "},
          Case{"long fields", "F " + longField + " 0 0 1 2\n", "1 " + longField + " 0 1 A C\n", 0, ""},
          Case{"thousands of fields on a line", manyFields, defaultBim(1), 0, ""}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // One block of exactly the family file's records, so that every stage reads the garbage.
        std::istringstream fields(c.fam);
        // Fields are split at white space, as in the family file, and the division by six below
        // drops an incomplete last record. The 30000 records on one line give a block of 7500
        // bytes. A count that disagreed with the program's could end the run on the length of the
        // .bed, before the later stages see the input.
        std::size_t records = 0;
        for (std::string field; fields >> field;) ++records;
        writeFileSet(dir.path(), "in", {c.fam, c.bim, {std::string(records / 6, '0')}});
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.substr(0, kBanner.size()), kBanner);
        // The rest of the message contains the garbage code itself, so just the beginning is
        // compared.
        EXPECT_EQ(run.err.substr(0, c.errorStart.size()), c.errorStart);
        // An empty `errorStart` matches any error text in the comparison above, so a clear error
        // stream has to be checked separately.
        if (c.errorStart.empty()) {
            EXPECT_EQ(run.err, "");
        }
    }
}
