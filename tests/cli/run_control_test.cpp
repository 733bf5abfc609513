// End-to-end cases of the run control: options from the command line and from a parameter file, the
// banner and usage text, the parameter echo, the option checks, the info-file description and the
// check that no output overwrites an input. A row per case; each runs the built binary in a fresh folder.
//
// Runs that pass the option checks name an input that does not exist, so that the first stage stops
// them at once and all that they print is the run control's own.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/report_text.h"

// Rows name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;

namespace {

// The usage text after the banner (kBanner lives in another file, so it is joined at run time).
const std::string kUsageText =
    "Usage:\n\t trivexa [options] -i inputFile -o outputFile\n"
    " or trivexa -pf parameterfile\n\n"
    "Options:\n"
    "  -i filename         -- input filename\n"
    "  -o filename         -- output filename\n"
    "  -pc1                -- one pseudocontrol per trio\n"
    "  -pc3                -- three pseudocontrols per trio\n"
    "  -pc15               -- 15 pseudocontrols per trio (2 SNP interaction only)\n"
    "  -snpnos snp1 snp2   -- SNP numbers of pair to create 15 pseudocontrols per trio\n"
    "  -snpnames snp1 snp2 -- as above using SNP names\n"
    "  -cepg               -- use CEPG giving 3, 7 and 31 pseudos for -pc1, 3 and 15\n"
    "  -info info.dat      -- output info file\n"
    "  -info-fa info.dat   -- output info file with father+child genotypes\n"
    "  -info-ma info.dat   -- output info file with mother+child genotypes\n"
    "  -info-fama info.dat -- output info file with father+mother+child genotypes\n"
    "  -info-maxsnps n     -- max number of SNPs allowed in info file (default=20)\n"
    "  -pro                -- proband filename\n"
    "  -xtrio              -- allow extra trios\n"
    "  -chrx               -- allow chromosome X (X, 23; XY, 25 as autosomal)\n"
    "  -log                -- log filename\n"
    "  -so                 -- suppress output to screen\n"
    "  -threads n          -- number of worker threads (default: the CPUs the process may use)\n"
    "  --help, -h          -- show this text\n"
    "  --version           -- show the version\n\n"
    "Default options:\n"
    "  -pc1\n\n";

// Built at each call, inside a running test, when the strings of both files have been constructed.
// A namespace-scope constant made from kBanner could be initialised before kBanner is.
std::string usage() { return kBanner + kUsageText; }

// The echo line of a run without a count option, and so the default for `rest` in echo(). Rows
// that expect more lines join them before or after this one, in the order the tool prints them.
const std::string kOnePseudocontrol = "Number of pseudocontrols per trio: 1\n";

// The banner and the parameter echo; `rest` is what follows the "Log file: " line.
std::string echo(const std::string& input, const std::string& output, const std::string& log,
                 const std::string& rest = kOnePseudocontrol) {
    // The three names are expected as they were typed, without being resolved or completed. The
    // log name is passed apart from the output name because it has two sources: "-o out" alone
    // gives out.log, while "-o out.bed -log run.txt" gives run.txt.
    return kBanner + "Parameters:\nInput file: " + input + "\nOutput file: " + output + "\nLog file: " + log + "\n" +
           rest;
}

// The digits in these constants are pseudocontrol counts, not positions in the order of the
// checks. The row names use positions: "check 2" is kCheck3, "check 3" is kCheck1 and "check 4" is
// kCheckBoth. Each message begins with a line break that sets it off from the echo before it.
const std::string kCheck15 = "\nThe 15 pseudocontrol option is only available for 2 SNP interaction pseudocontrols!\n";
const std::string kCheck3 = "\nThe 3 pseudocontrol option is not available for 2 SNP interaction pseudocontrols!\n";
const std::string kCheck1 = "\nThe 1 pseudocontrol option is not available for 2 SNP interaction pseudocontrols!\n";
// Expected where -pc15 is given, with or without -cepg, since the other counts already fail on the
// interaction itself.
const std::string kCheckBoth = "\nCannot set SNPs for interaction using both numbers and names!\n";
// Follows the count line, which with -cepg is also written differently, as a sum: "1 + 2 = 3", "3
// + 4 = 7" or "15 + 16 = 31". A row with -cepg therefore has to expect both changes.
const std::string kCepg = "Using Conditional on Exchangeable Parental Genotypes (CEPG)\n";
// The line after an unrecognised option's message: a close option, or none.
std::string didYouMean(const std::string& option) { return "Did you mean " + option + "?\n\n"; }
// Takes the place of didYouMean() when no option is close enough. Both follow a message that
// already ends in an empty line, and both end in one themselves.
const std::string kSeeHelp = "trivexa --help lists the options.\n\n";

// One run and all it should leave behind, checked by runCases(). The defaults describe a run that
// fails, prints nothing and creates no file, so a field left out of a row is still checked. Rows
// use designated initialisers, which C++ accepts only in declaration order: moving a field here
// breaks the rows that name it.
struct RunCase {
    const char* name;
    // One element for each argument. Some rows depend on the exact text, such as the empty
    // argument and " 12" with its leading blank, which must reach the tool unaltered.
    std::vector<std::string> args;
    std::string parameterFile;  // written as params.txt when not empty
    // Failure is the default even for rows whose options are all correct, because they end at the
    // input file that does not exist. Only the rows for --help, -h and --version set 0.
    int status = 1;
    // Compared whole, so an empty value demands that nothing was printed. That is how the -so rows
    // check that the banner and the echo stay off the screen.
    std::string out;      // standard output
    std::string err;      // standard error
    std::string log;      // the log file's name; empty: the run creates no file at all
    // The default fits runs whose log repeats the screen, with the error last. It must be given
    // when -so empties standard output but not the log, and when the error comes before the usage
    // text in the log. Since empty means the default, a row cannot ask for an empty log with it.
    std::string logText;  // empty: standard output followed by standard error
};

// The first stage's message for an input .bed that does not exist.
std::string noInput(const std::string& bed) { return "\nCannot read binary genotype file: " + bed + "!\n"; }
// In a row this marks a run that got through reading and every option check, and was stopped by
// the first stage. It is the expected error of the correct option sets.
const std::string kNoInput = noInput("in.bed");

// Runs the rows one after the other. A failed EXPECT lets the remaining checks and rows go on; the
// one ASSERT, on the presence of the log, returns from this function and so skips the rows that
// follow.
void runCases(const std::vector<RunCase>& cases) {
    for (const RunCase& c : cases) {
        // Adds the row's name to every failure reported in this pass of the loop; without it the
        // message would show only a line shared by all rows.
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (!c.parameterFile.empty()) dir.write("params.txt", c.parameterFile);
        // Taken after params.txt is written, so that file belongs to the starting state, and a run
        // that altered or removed it would fail the last comparison.
        const auto before = folderSnapshot(dir.path());
        const RunResult result = runTrivexa(dir.path(), c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);

        // Not const, because the log is looked up with operator[] and then erased from it.
        auto after = folderSnapshot(dir.path());
        if (!c.log.empty()) {
            // Has to come before the lookup below: operator[] on a map would insert an empty entry
            // for a missing log, and the failure would look like a log with wrong text.
            ASSERT_TRUE(after.count(c.log)) << "no log file " << c.log;
            EXPECT_EQ(after[c.log], c.logText.empty() ? c.out + c.err : c.logText);
            // With the log taken out, the folder must equal its starting state. When a row names
            // no log nothing is taken out, so a log that was created after all shows up as an
            // extra file.
            after.erase(c.log);
        }
        EXPECT_EQ(after, before) << "the run created or changed other files";
    }
}

// The rows separate three stages. A slip in the arguments ends the run with the banner and no
// file; a missing input or output name gives the usage text, and a log if its name is known; a
// complete set of options gives the echo and then the first stage's error.
TEST(RunControlCommandLine, StartAndReading) {
    const std::string inOut = echo("in.bed", "out", "out.log");
    // Two rules decide many rows. A slip ends reading at once, so -so hides the banner only if it
    // came earlier: "-so -pcx" prints none, "word -so" prints it. In a run without slips, -so
    // works from any position. And a value may begin with a dash unless it is an option name: "-o
    // -out" gives the log -out.log, but "-o -so" is a missing value. The data.gz row also shows
    // that data.gz.bim does not count as an input there, or the log of that name would be refused.
    runCases({
        {.name = "no arguments: banner and usage, no log", .args = {}, .out = usage()},
        {.name = "log name from the output name",
         .args = {"-i", "in.bed", "-o", "out"},
         .out = inOut,
         .err = kNoInput,
         .log = "out.log"},
        {.name = "-log names the log",
         .args = {"-i", "in.bed", "-o", "out.bed", "-log", "run.txt"},
         .out = echo("in.bed", "out.bed", "run.txt"),
         .err = kNoInput,
         .log = "run.txt"},
        {.name = "unrecognised switch",
         .args = {"-i", "in.bed", "-o", "out", "-x"},
         .out = kBanner,
         .err = "Unrecognised command line switch: -x\n\n" + kSeeHelp},
        {.name = "option names are whole and case-sensitive",
         .args = {"-i", "in.bed", "-O", "out"},
         .out = kBanner,
         .err = "Unrecognised command line switch: -O\n\n" + didYouMean("-o")},
        {.name = "no joined values",
         .args = {"-i=in.bed"},
         .out = kBanner,
         .err = "Unrecognised command line switch: -i=in.bed\n\n" + kSeeHelp},
        {.name = "a lone dash is an unrecognised switch",
         .args = {"-i", "in.bed", "-"},
         .out = kBanner,
         .err = "Unrecognised command line switch: -\n\n" + kSeeHelp},
        {.name = "-pf after the first argument is no option",
         .args = {"-i", "in.bed", "-pf", "params.txt"},
         .out = kBanner,
         .err = "Unrecognised command line switch: -pf\n\n" + kSeeHelp},
        {.name = "the banner of an unrecognised switch honours an earlier -so",
         .args = {"-so", "-pcx"},
         .err = "Unrecognised command line switch: -pcx\n\n" + didYouMean("-pc1")},
        {.name = "a bare word ends the run",
         .args = {"-i", "in.bed", "-o", "out", "word", "-so", "-x"},
         .out = kBanner,
         .err = "Unexpected command line argument: word\n\n"},
        {.name = "an empty argument ends the run",
         .args = {"-i", "in.bed", "-o", "out", "", "-so"},
         .out = kBanner,
         .err = "Unexpected command line argument: \n\n"},
        {.name = "a bare input name first ends the run",
         .args = {"in.bed", "-o", "out"},
         .out = kBanner,
         .err = "Unexpected command line argument: in.bed\n\n"},
        {.name = "input not set, log from the output name",
         .args = {"-o", "out"},
         .out = usage(),
         .err = "\nInput file not set!\n\n",
         .log = "out.log",
         .logText = "\nInput file not set!\n\n" + usage()},
        {.name = "output not set, no log option: no log file",
         .args = {"-i", "in.bed"},
         .out = usage(),
         .err = "\nOutput file not set!\n\n"},
        {.name = "output not set with -log",
         .args = {"-i", "in.bed", "-log", "run.log"},
         .out = usage(),
         .err = "\nOutput file not set!\n\n",
         .log = "run.log",
         .logText = "\nOutput file not set!\n\n" + usage()},
        {.name = "a value missing at the end ends the run",
         .args = {"-i", "in.bed", "-o"},
         .out = kBanner,
         .err = "Missing value for -o!\n\n"},
        {.name = "an option name in place of a value ends the run",
         .args = {"-i", "in.bed", "-o", "-so"},
         .out = kBanner,
         .err = "Missing value for -o!\n\n"},
        {.name = "a value may begin with a dash when it is no option name",
         .args = {"-i", "in.bed", "-o", "-out"},
         .out = echo("in.bed", "-out", "-out.log"),
         .err = kNoInput,
         .log = "-out.log"},
        {.name = "-so: nothing on the screen, all in the log",
         .args = {"-so", "-i", "in.bed", "-o", "out"},
         .err = kNoInput,
         .log = "out.log",
         .logText = inOut + kNoInput},
        {.name = "-so: option check errors still on the error stream",
         .args = {"-i", "in.bed", "-o", "out", "-so", "-pc15"},
         .err = kCheck15,
         .log = "out.log",
         .logText = echo("in.bed", "out", "out.log", "Number of pseudocontrols per trio: 15\n") + kCheck15},
        {.name = "a compressed input name names no input files",
         .args = {"-i", "data.gz", "-o", "out", "-log", "data.gz.bim"},
         .out = echo("data.gz", "out", "data.gz.bim"),
         .err = "gzipped files are not handled, please use a .bed file instead!\n",
         .log = "data.gz.bim"},
    });
}

// The echo has a fixed order whatever the order of the options: SNP numbers, SNP names, count,
// CEPG, proband file, extra trios, info file. For example "-cepg -pc15 -snpnames a b -snpnos 2 1"
// prints the numbers first and CEPG last. The checks come after the whole echo, so rows that fail
// one still expect all its lines.
TEST(RunControlCommandLine, EchoAndOptionChecks) {
    // A run with input in.bed and output out, the given options added; `rest` is the echo after the
    // "Log file: " line, `message` the error that ends the run.
    const auto run = [](const char* name, std::vector<std::string> extra, const std::string& rest,
                        const std::string& message) {
        // The extra options go last, so a row can leave its final option without a value, as the
        // slip row for -info-fa does. In front of "-i in.bed" the same option would be followed by
        // an option name, which is another case.
        std::vector<std::string> args{"-i", "in.bed", "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        // logText is left empty, so the log must hold the echo followed by the error.
        return RunCase{.name = name,
                       .args = args,
                       .out = echo("in.bed", "out", "out.log", rest),
                       .err = message,
                       .log = "out.log"};
    };
    // The same, ended by a slip in the options before anything is echoed.
    const auto slip = [](const char* name, std::vector<std::string> extra, const std::string& message) {
        // No log is named in the result although -o gives one a name: runCases() then also checks
        // that the run ended before out.log was created.
        std::vector<std::string> args{"-i", "in.bed", "-o", "out"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCase{.name = name, .args = args, .out = kBanner, .err = message};
    };
    const std::string pc15 = "Number of pseudocontrols per trio: 15\n";
    // The second SNP number decides whether an interaction is requested. With "4 0" there is none,
    // so -pc15 fails for want of one; with "5 0" and the default count the run passes on to the
    // input file. Numbers are echoed by value, so 012 appears as 12. 4294967295 is the largest
    // 32-bit unsigned number and must be accepted.
    runCases({
        run("SNP numbers without -pc15 fail check 3", {"-snpnos", "4", "7"},
            "Interaction using SNP numbers 4 and 7\n" + kOnePseudocontrol, kCheck1),
        run("a second SNP number 0 requests no interaction", {"-pc15", "-snpnos", "4", "0"}, pc15, kCheck15),
        slip("a single SNP name at the end", {"-pc15", "-snpnames", "rs1"}, "Missing value for -snpnames!\n\n"),
        slip("words that are no numbers", {"-pc15", "-snpnos", "rs1", "rs2"},
             "Invalid number on command line for -snpnos: rs1\n\n"),
        run("numbers with leading zeros up to the largest; numbers and names fail check 4",
            {"-pc15", "-snpnos", "012", "4294967295", "-snpnames", "rs1", "rs2"},
            "Interaction using SNP numbers 12 and 4294967295\nInteraction using SNP names rs1 and rs2\n" + pc15,
            kCheckBoth),
        run("-pc3 with CEPG and SNP names fail check 2", {"-pc3", "-cepg", "-snpnames", "rs1", "rs2"},
            "Interaction using SNP names rs1 and rs2\nNumber of pseudocontrols per trio: 3 + 4 = 7\n" + kCepg, kCheck3),
        run("the last count wins", {"-pc3", "-pc1", "-snpnos", "1", "2"},
            "Interaction using SNP numbers 1 and 2\n" + kOnePseudocontrol, kCheck1),
        run("-pc15 with CEPG", {"-cepg", "-pc15", "-snpnames", "a", "b", "-snpnos", "2", "1"},
            "Interaction using SNP numbers 2 and 1\nInteraction using SNP names a and b\n"
            "Number of pseudocontrols per trio: 15 + 16 = 31\n" +
                kCepg,
            kCheckBoth),
        run("-pc1 with CEPG", {"-cepg"}, "Number of pseudocontrols per trio: 1 + 2 = 3\n" + kCepg, kNoInput),
        run("-pc3 with CEPG", {"-pc3", "-cepg"}, "Number of pseudocontrols per trio: 3 + 4 = 7\n" + kCepg, kNoInput),
        run("a first SNP number alone requests nothing", {"-snpnos", "5", "0"}, kOnePseudocontrol, kNoInput),
        run("two SNP numbers 0 request nothing", {"-snpnos", "0", "0"}, kOnePseudocontrol, kNoInput),
        run("interaction by names", {"-pc15", "-snpnames", "rs7", "rs9"},
            "Interaction using SNP names rs7 and rs9\n" + pc15, kNoInput),
        run("proband file and extra trios", {"-xtrio", "-pro", "pro.txt"},
            kOnePseudocontrol + "Proband file: pro.txt\nAllowing extra trios\n", kNoInput),
        run("info file description", {"-info", "info.txt"}, kOnePseudocontrol + infoDescription("info.txt"), kNoInput),
        run("the last info name wins", {"-info-fa", "a.txt", "-info-ma", "b.txt"},
            kOnePseudocontrol + infoDescription("b.txt"), kNoInput),
        slip("-info-fa as the last argument", {"-info-fa"}, "Missing value for -info-fa!\n\n"),
    });
}

// A parameter file is split at white space and is read more leniently than the command line: a
// word without a dash, or a lone dash, is skipped as a note where it would be an error among the
// arguments. Missing values, bad numbers and unknown options remain errors.
TEST(RunControlParameterFile, Reading) {
    const std::vector<std::string> pf{"-pf", "params.txt"};
    const std::string inOut = echo("in.bed", "out", "out.log");
    // The wording differs from the command line's "Invalid number on command line", so this helper
    // and the one in the slips test are not interchangeable. No log is named, since a bad number
    // ends the run before one is created.
    const auto badNumber = [&](const char* name, const std::string& text, const std::string& option,
                               const std::string& word) {
        return RunCase{.name = name,
                       .args = pf,
                       .parameterFile = text,
                       .out = kBanner,
                       .err = "Invalid number in parameter file for " + option + ": " + word + "\n\n"};
    };
    // Expected for the values "007" and "0000000000012": leading zeros change nothing, however
    // many digits they add. The -info-maxsnps value of that row is not echoed; its acceptance
    // shows in the run getting as far as the option checks.
    const std::string numbers = echo("in.bed", "out", "out.log",
                                     "Interaction using SNP numbers 7 and 12\nInteraction using SNP names a and b\n"
                                     "Number of pseudocontrols per trio: 15\n");
    // In the first row -so is the last word and has no line end, yet it must silence even the
    // banner. "-pf" alone leaves the file name empty, hence nothing between "file: " and "!".
    // "-snpnos 4 -7" is a bad number, not a missing value, because -7 is no option name and so is
    // taken as the value.
    runCases({
        {.name = "plain words skipped, tabs and CR LF, last word without line end",
         .args = pf,
         .parameterFile = "Trivexa settings for the study\r\n-i\tin.bed  -o out\r\n\n-so",
         .err = kNoInput,
         .log = "out.log",
         .logText = inOut + kNoInput},
        {.name = "a lone dash is a plain word",
         .args = pf,
         .parameterFile = "- -i in.bed - -o out",
         .out = inOut,
         .err = kNoInput,
         .log = "out.log"},
        {.name = "an argument after the file name ends the run",
         .args = {"-pf", "params.txt", "-x", "-so"},
         .parameterFile = "-i in.bed -o out\n",
         .out = kBanner,
         .err = "Unexpected command line argument: -x\n\n"},
        {.name = "-pf inside a parameter file",
         .args = pf,
         .parameterFile = "-i in.bed\n-pf other.txt\n",
         .out = kBanner,
         .err = "Unrecognised option: -pf\n\n" + kSeeHelp},
        {.name = "unrecognised option after -so",
         .args = pf,
         .parameterFile = "-so -o out -cepg3",
         .err = "Unrecognised option: -cepg3\n\n" + didYouMean("-cepg")},
        {.name = "-pf alone", .args = {"-pf"}, .out = kBanner, .err = "Cannot read parameter file: !\n"},
        {.name = "a missing parameter file",
         .args = {"-pf", "missing.txt"},
         .out = kBanner,
         .err = "Cannot read parameter file: missing.txt!\n"},
        {.name = "a value missing at the end of the file",
         .args = pf,
         .parameterFile = "-i in.bed -o",
         .out = kBanner,
         .err = "Missing value for -o!\n\n"},
        {.name = "a second SNP number missing at the end of the file",
         .args = pf,
         .parameterFile = "-i in.bed -o out -pc15 -snpnos 4\n",
         .out = kBanner,
         .err = "Missing value for -snpnos!\n\n"},
        {.name = "-info-maxsnps without a value at the end",
         .args = pf,
         .parameterFile = "-i in.bed -o out -info-maxsnps",
         .out = kBanner,
         .err = "Missing value for -info-maxsnps!\n\n"},
        {.name = "numbers with leading zeros and the largest number",
         .args = pf,
         .parameterFile = "-i in.bed -o out -info-maxsnps 4294967295 -pc15 -snpnames a b -snpnos 007 0000000000012",
         .out = numbers,
         .err = kCheckBoth,
         .log = "out.log"},
        badNumber("a word that is no number", "-i in.bed -o out -snpnos 4 x7\n", "-snpnos", "x7"),
        badNumber("a signed number", "-o out -snpnos +4 7", "-snpnos", "+4"),
        badNumber("a negative number", "-snpnos 4 -7", "-snpnos", "-7"),
        badNumber("a number above the range", "-info-maxsnps 4294967296", "-info-maxsnps", "4294967296"),
        badNumber("a fraction", "-info-maxsnps 2.5", "-info-maxsnps", "2.5"),
        {.name = "a bad number after -so",
         .args = pf,
         .parameterFile = "-so -info-maxsnps 20x",
         .err = "Invalid number in parameter file for -info-maxsnps: 20x\n\n"},
    });
}

// Typing slips on the command line and in a parameter file end the run with the banner and their
// message before anything else is done: no log, no output. Help and version as the only argument end
// it well.
TEST(RunControlSlips, EverySlipIsAnError) {
    const std::vector<std::string> pf{"-pf", "params.txt"};
    const auto unexpected = [](const std::string& word) { return "Unexpected command line argument: " + word + "\n\n"; };
    // The same text serves the command line and a parameter file. An option that takes two values
    // is named once, whichever of the two is missing.
    const auto missing = [](const std::string& option) { return "Missing value for " + option + "!\n\n"; };
    const auto badNumber = [](const std::string& option, const std::string& word) {
        return "Invalid number on command line for " + option + ": " + word + "\n\n";
    };
    // Both values of a pair must be present before either is read as a number: "-snpnos 2x -pc15"
    // is a missing value, "-snpnos 2x 3" a bad number. 4294967298 is 2^32 + 2, which would turn
    // into a plausible 2 if it were cut to 32 bits, so it must be refused. In the row with
    // missing.txt the stray argument is reported, not the unreadable file, which fixes the order
    // of those two tests.
    runCases({
        // Stray words.
        {.name = "a note between options",
         .args = {"-i", "in.bed", "-o", "out", "notes", "-xtrio"},
         .out = kBanner,
         .err = unexpected("notes")},
        {.name = "an option typed with an en dash",
         .args = {"-i", "in.bed", "-o", "out", "\u2013xtrio"},
         .out = kBanner,
         .err = unexpected("\u2013xtrio")},
        {.name = "a stray word after -so: no banner",
         .args = {"-so", "-i", "in.bed", "word"},
         .err = unexpected("word")},
        {.name = "an argument after the parameter file comes before its reading",
         .args = {"-pf", "missing.txt", "-xtrio"},
         .out = kBanner,
         .err = unexpected("-xtrio")},
        // Missing values: the arguments end, or an option name stands in the value's place.
        {.name = "-info followed by an option", .args = {"-i", "in.bed", "-info", "-pc3", "-o", "out"},
         .out = kBanner, .err = missing("-info")},
        {.name = "-pf in a value's place", .args = {"-i", "-pf"}, .out = kBanner, .err = missing("-i")},
        {.name = "a trailing -pro", .args = {"-i", "in.bed", "-o", "out", "-pro"}, .out = kBanner,
         .err = missing("-pro")},
        {.name = "a trailing -threads", .args = {"-i", "in.bed", "-o", "out", "-threads"}, .out = kBanner,
         .err = missing("-threads")},
        {.name = "presence before number", .args = {"-i", "in.bed", "-snpnos", "2x", "-pc15"}, .out = kBanner,
         .err = missing("-snpnos")},
        {.name = "one SNP number at the end", .args = {"-snpnos", "4"}, .out = kBanner, .err = missing("-snpnos")},
        {.name = "a SNP name, then an option", .args = {"-snpnames", "rs1", "-pc15"}, .out = kBanner,
         .err = missing("-snpnames")},
        // Numbers: decimal digits only, at most 4294967295.
        {.name = "a number above the range", .args = {"-snpnos", "1", "4294967298"}, .out = kBanner,
         .err = badNumber("-snpnos", "4294967298")},
        {.name = "digits then letters", .args = {"-snpnos", "2x", "3"}, .out = kBanner,
         .err = badNumber("-snpnos", "2x")},
        {.name = "a negative number", .args = {"-i", "in.bed", "-info-maxsnps", "-5"}, .out = kBanner,
         .err = badNumber("-info-maxsnps", "-5")},
        {.name = "a number after a blank", .args = {"-info-maxsnps", " 12"}, .out = kBanner,
         .err = badNumber("-info-maxsnps", " 12")},
        // In a parameter file notes are allowed, missing values are not.
        {.name = "parameter file: an option in a value's place",
         .args = pf,
         .parameterFile = "notes are fine -info -so -i in.bed -o out",
         .out = kBanner,
         .err = missing("-info")},
        {.name = "parameter file: -pf in a value's place",
         .args = pf,
         .parameterFile = "-i in.bed -o -pf",
         .out = kBanner,
         .err = missing("-o")},
        // Help and version, only as the only argument.
        {.name = "--help", .args = {"--help"}, .status = 0, .out = usage()},
        {.name = "-h", .args = {"-h"}, .status = 0, .out = usage()},
        {.name = "--version", .args = {"--version"}, .status = 0, .out = "Trivexa v1.11\n"},
        {.name = "--help among other arguments",
         .args = {"--help", "-i", "in.bed"},
         .out = kBanner,
         .err = "Unrecognised command line switch: --help\n\n" + kSeeHelp},
        {.name = "--version among other arguments",
         .args = {"-i", "in.bed", "-o", "out", "--version"},
         .out = kBanner,
         .err = "Unrecognised command line switch: --version\n\n" + kSeeHelp},
    });
}

// SNP numbers start at 1: a first number 0 of an interaction ends the run after the banner, in the log
// too, before anything is echoed.
TEST(RunControlCommandLine, SnpNumberZeroIsInvalid) {
    // Applies when the second number is not 0; "0 0" requests nothing and is accepted. The row
    // with "00" expects the same text, so the message shows the number's value and not the word
    // that was typed.
    const std::string message = "Invalid value for -snpnos: 0 (SNP numbers start at 1)\n\n";
    // Unlike the slips, this error comes after the log is opened, so out.log is expected, holding
    // the banner and then the message.
    const auto zero = [&](const char* name, std::vector<std::string> args, const std::string& parameterFile = "") {
        return RunCase{.name = name, .args = args, .parameterFile = parameterFile, .out = kBanner, .err = message,
                       .log = "out.log"};
    };
    // The second and third rows would also fail an option check, one for an interaction with a
    // single pseudocontrol and one for giving both numbers and names. They expect the message
    // about 0, so it has to be tested first.
    runCases({
        zero("with -pc15", {"-i", "in.bed", "-o", "out", "-pc15", "-snpnos", "0", "5"}),
        zero("before the option checks", {"-i", "in.bed", "-o", "out", "-snpnos", "0", "5"}),
        zero("before the check of numbers and names",
             {"-i", "in.bed", "-o", "out", "-pc15", "-snpnos", "00", "5", "-snpnames", "a", "b"}),
        zero("in a parameter file", {"-pf", "params.txt"}, "-i in.bed -o out -pc15 -snpnos 0 5"),
    });
}

// An unrecognised option is followed by the closest option, or by where the options are listed. The
// rules in their order: another letter case, one leading dash too many, one edit from an option of
// four or more characters; in each, the first option in usage order wins.
TEST(RunControlSlips, UnrecognisedOptionsNameTheClosestOption) {
    // The length limit applies only to the edit rule: "-I" and "--so" still find -i and -so, while
    // "-so2" and "-h3" get no guess. Swapping two neighbours counts as one edit, as in "-cpeg";
    // counted as two replacements it would find nothing. Slips do not add up across the rules, so
    // "--Pc3", with an extra dash and a capital, gets the general line.
    const struct {
        const char* word;
        // The whole second part of the message, either from didYouMean() or kSeeHelp, so that both
        // outcomes are compared in the same way.
        std::string suggestion;
    } rows[] = {
        {"-chrX", didYouMean("-chrx")},
        {"-PC3", didYouMean("-pc3")},
        {"-Info-FA", didYouMean("-info-fa")},
        {"-I", didYouMean("-i")},
        {"--pc3", didYouMean("-pc3")},
        {"--xtrio", didYouMean("-xtrio")},
        {"--so", didYouMean("-so")},
        {"-xtro", didYouMean("-xtrio")},        // a character left out
        {"-xtrrio", didYouMean("-xtrio")},      // one too many
        {"-pc2", didYouMean("-pc1")},           // a character changed: -pc1 comes before -pc3
        {"-cpeg", didYouMean("-cepg")},         // two neighbours swapped
        {"-pc", didYouMean("-pc1")},
        {"-info-f", didYouMean("-info-fa")},
        {"-log2", didYouMean("-log")},
        {"-threds", didYouMean("-threads")},
        {"-help", didYouMean("--help")},
        {"--versoin", didYouMean("--version")},
        {"-x", kSeeHelp},      // one edit from -i and -o, which are too short to guess
        {"-so2", kSeeHelp},
        {"---pc3", kSeeHelp},  // two dashes too many
        {"--Pc3", kSeeHelp},   // two slips
        {"-pcc3", didYouMean("-pc3")},
        {"-ecpg", didYouMean("-cepg")},
        {"-snpnmes", didYouMean("-snpnames")},
        {"-snpno", didYouMean("-snpnos")},
        {"-h3", kSeeHelp},
    };
    // Each word goes through both readers, which must give the same suggestion after their
    // different first lines.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.word);
        TempDir dir;
        // The word stands between two correct options, so it is the only mistake in the run, and
        // it is met before an output name is known.
        const RunResult onCommandLine = runTrivexa(dir.path(), {"-i", "in.bed", row.word, "-o", "out"});
        EXPECT_EQ(onCommandLine.status, 1);
        EXPECT_EQ(onCommandLine.out, kBanner);
        EXPECT_EQ(onCommandLine.err, "Unrecognised command line switch: " + std::string(row.word) + "\n\n" + row.suggestion);

        // On a line of its own, where it cannot be taken for the value of the option before it.
        // All the words begin with a dash, so none can pass as a note.
        dir.write("params.txt", "-i in.bed\n" + std::string(row.word) + "\n-o out\n");
        const RunResult inFile = runTrivexa(dir.path(), {"-pf", "params.txt"});
        EXPECT_EQ(inFile.status, 1);
        EXPECT_EQ(inFile.out, kBanner);
        EXPECT_EQ(inFile.err, "Unrecognised option: " + std::string(row.word) + "\n\n" + row.suggestion);
    }
}

// A note of a parameter file that is an option name without its dash is still a note, but the run
// warns about each, in file order, right after its banner. Option names that are ordinary words, and
// values, are not warned about.
TEST(RunControlParameterFile, OptionNamesWithoutTheirDashAreWarnedAbout) {
    const std::vector<std::string> pf{"-pf", "params.txt"};
    // Ends in a single line break, so several warnings stand directly below one another, with the
    // next message right after them.
    const auto warning = [](const std::string& word) {
        return "Warning: the word " + word + " in the parameter file is read as a note; did you mean -" + word + "?\n";
    };
    const std::string inOut = echo("in.bed", "out", "out.log");
    // The order must follow the words in the first row's parameter file, not the usage text. The
    // other words of that file are absent on purpose: log, so, info, threads, i, o and pro are
    // ordinary words, and PC3 and pc3x show that only an exact match counts.
    const std::string allWords = warning("pc1") + warning("pc3") + warning("pc15") + warning("cepg") +
                                 warning("xtrio") + warning("chrx") + warning("snpnos") + warning("snpnames") +
                                 warning("info-fa") + warning("info-ma") + warning("info-fama") +
                                 warning("info-maxsnps");
    // Warnings go to standard error and the echo to standard output, so only the log shows their
    // true order: banner, warnings, "Parameters:". That is why logText is spelled out, and why the
    // second row cuts the banner off inOut with substr() to put the warnings in between. In the
    // last option of the first row pc3 is the value of -pro and gets no warning.
    runCases({
        {.name = "each listed word, in file order; ordinary words and values pass",
         .args = pf,
         .parameterFile = "pc1 pc3 pc15 cepg xtrio chrx\nsnpnos snpnames info-fa info-ma info-fama info-maxsnps\n"
                          "log so info threads i o pro PC3 pc3x\n-i in.bed -o out -log out.log -pro pc3",
         .out = echo("in.bed", "out", "out.log", kOnePseudocontrol + "Proband file: pc3\n"),
         .err = allWords + kNoInput,
         .log = "out.log",
         .logText = kBanner + allWords + "Parameters:\nInput file: in.bed\nOutput file: out\nLog file: out.log\n" +
                    kOnePseudocontrol + "Proband file: pc3\n" + kNoInput},
        {.name = "a word repeated is warned about each time, with -so too",
         .args = pf,
         .parameterFile = "xtrio -i in.bed xtrio -o out -so xtrio",
         .err = warning("xtrio") + warning("xtrio") + warning("xtrio") + kNoInput,
         .log = "out.log",
         .logText = kBanner + warning("xtrio") + warning("xtrio") + warning("xtrio") +
                    inOut.substr(kBanner.size()) + kNoInput},
        {.name = "a run that ends before its banner gives no warning",
         .args = pf,
         .parameterFile = "pc3 -i in.bed -o out -pc4",
         .out = kBanner,
         .err = "Unrecognised option: -pc4\n\n" + didYouMean("-pc1")},
        {.name = "the command line has no notes",
         .args = {"-i", "in.bed", "-o", "out", "pc3"},
         .out = kBanner,
         .err = "Unexpected command line argument: pc3\n\n"},
    });
}

// An output that names an input or another output ends the run before anything is printed or any file
// is created or truncated.
TEST(RunControlOverwrite, OutputsNeverOverwrite) {
    // The order shows in rows with more than one clash. With "-o data" all three outputs would hit
    // an input, and data.bim is named. With "-log out.bim -info data.fam" the log clashes with an
    // output, yet the input data.fam is reported. Without -i the clash of two outputs still comes
    // before "Input file not set!". The rows are initialised by position, so the fields must keep
    // their order.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string message;
        // Last and with a default, so that only the row that uses -pf has to give it.
        std::string parameterFile = "";
    } cases[] = {
        {"-o equal to the input prefix",
         {"-i", "data.bed", "-o", "data"},
         "\nOutput file data.bim would overwrite input file data.bim!\n"},
        {"-o equal to the input name",
         {"-i", "data.bed", "-o", "data.bed"},
         "\nOutput file data.bim would overwrite input file data.bim!\n"},
        {"an input given as a prefix",
         {"-i", "data", "-o", "out", "-log", "data.bed"},
         "\nOutput file data.bed would overwrite input file data.bed!\n"},
        {"-log equal to an input",
         {"-i", "data.bed", "-o", "out", "-log", "data.fam"},
         "\nOutput file data.fam would overwrite input file data.fam!\n"},
        {"the log comes before the output file set",
         {"-i", "data.bed", "-o", "data", "-log", "data.fam"},
         "\nOutput file data.fam would overwrite input file data.fam!\n"},
        {"-log equal to the parameter file",
         {"-pf", "params.txt"},
         "\nOutput file params.txt would overwrite input file params.txt!\n",
         "-i in.bed -o out -log params.txt"},
        {"the info file equal to the proband file",
         {"-i", "in.bed", "-o", "out", "-pro", "pro.txt", "-info", "pro.txt"},
         "\nOutput file pro.txt would overwrite input file pro.txt!\n"},
        {"two spellings of one file",
         {"-i", "data.bed", "-o", "out", "-log", "./sub/../data.bim"},
         "\nOutput file ./sub/../data.bim would overwrite input file data.bim!\n"},
        {"a symbolic link to an input",
         {"-i", "data.bed", "-o", "out", "-log", "link.txt"},
         "\nOutput file link.txt would overwrite input file data.fam!\n"},
        {"a hard link to an input",
         {"-i", "data.bed", "-o", "out", "-info-fa", "hard.txt"},
         "\nOutput file hard.txt would overwrite input file data.bim!\n"},
        {"the default log lies beside the outputs",
         {"-i", "data.bed", "-o", "sub/../data", "-pro", "data.log"},
         "\nOutput file sub/../data.log would overwrite input file data.log!\n"},
        {"inputs are tested in order",
         {"-i", "data.bed", "-pro", "./data.fam", "-o", "out", "-log", "sub/../data.fam"},
         "\nOutput file sub/../data.fam would overwrite input file data.fam!\n"},
        {"every input before any pair of outputs",
         {"-i", "data.bed", "-o", "out", "-log", "out.bim", "-info", "data.fam"},
         "\nOutput file data.fam would overwrite input file data.fam!\n"},
        {"-log equal to an output",
         {"-i", "in.bed", "-o", "out", "-log", "out.fam"},
         "\nOutput files out.fam and out.fam are the same file!\n"},
        {"the earlier output is named first",
         {"-i", "in.bed", "-o", "out", "-info", "./out.bed"},
         "\nOutput files out.bed and ./out.bed are the same file!\n"},
        {"pairs are tested in order",
         {"-i", "in.bed", "-o", "out", "-log", "out.bim", "-info", "./out.bim"},
         "\nOutput files out.bim and out.bim are the same file!\n"},
        {"an output linked to another",
         {"-i", "in.bed", "-o", "old", "-info", "alias.txt"},
         "\nOutput files old.fam and alias.txt are the same file!\n"},
        {"tested before the input name",
         {"-o", "out", "-log", "out.bim"},
         "\nOutput files out.bim and out.bim are the same file!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, since the checks rest on exactly these files being there and
        // unchanged.
        TempDir dir;
        // The length is given explicitly, so the string holds these four bytes whatever their
        // values. The runs should stop before any genotype is read; the content matters for
        // noticing a truncated or rewritten file.
        dir.write("data.bed", std::string("\x6c\x1b\x01\x0b", 4));
        dir.write("data.bim", "1 rs1 0 100 A G\n");
        dir.write("data.fam", "F1 1 0 0 1 1\nF1 2 0 0 2 1\n");
        // The name that "-o sub/../data" gives to the default log. One row passes it as the
        // proband file, so the clash comes from a log name nobody typed.
        dir.write("data.log", "an earlier log\n");
        dir.write("pro.txt", "F1 1\n");
        // An output left by an earlier run, under the prefix "old". It must exist for the link
        // alias.txt to lead to the same file as the output old.fam.
        dir.write("old.fam", "F9 9 0 0 1 2\n");
        if (!c.parameterFile.empty()) dir.write("params.txt", c.parameterFile);
        // Needed for the paths with "sub/..": the system resolves them only if the folder exists.
        fs::create_directory(dir / "sub");
        // A relative target is resolved from the folder of the link, so this leads to the data.fam
        // of the same temporary folder.
        fs::create_symlink("data.fam", dir / "link.txt");
        // The target has to exist already, so this comes after data.bim is written. A hard link
        // has no target path to follow: resolving both names gives two different paths, and only
        // comparing the files themselves shows that they are one.
        fs::create_hard_link(dir / "data.bim", dir / "hard.txt");
        fs::create_symlink("old.fam", dir / "alias.txt");
        // Taken after all files and links are in place, so that any difference later comes from
        // the run.
        const auto before = folderSnapshot(dir.path());

        const RunResult result = runTrivexa(dir.path(), c.args);
        EXPECT_EQ(result.status, 1);
        // Not even the banner is expected, unlike with the slips, because the clash is found
        // before anything is printed.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
        // Covers the contents as well as the names, so an input or an old output that was opened
        // for writing and emptied would be noticed, and so would a log created too early.
        EXPECT_EQ(folderSnapshot(dir.path()), before) << "a file was created or changed";
    }
}

}  // namespace
