#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/cli.h"
#include "support/fixture.h"
#include "support/report_text.h"

// Bad input and failing outputs, end to end: one row per case with its exit status and message, and
// after every row every file that was there before the run is unchanged.

namespace fs = std::filesystem;

namespace {

// Father, mother and affected child, then two founders of a second family: five subjects, so that a
// block of the input .bed takes two bytes.
const std::string kFam = "F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\n";
const std::string kBim = "1 snp1 0 1 A C\n1 snp2 0 2 A C\n1 snp3 0 3 A C\n";
const std::string kCaseFam = "F1 C 0 0 2 2\nF1 C-pseudo-1 0 0 2 1\n";
const std::string kOldVersion = "Detected an old version .bed file, please update this file using PLINK!\n";
const std::string kReadError = "Error: something is up with reading the binary (.bed) SNP file!\n";
const std::string kIndividualMajor =
    "Detected a .bed file in \"individual-major\" mode, please update this file using PLINK!\n";

// The input .bed for `subjects` family records and `snps` SNPs: header, then blocks of codes 0, 2, 3
// and 1 in turn.
std::string bedFor(std::size_t subjects, std::size_t snps) {
    std::vector<std::string> blocks;
    for (std::size_t s = 0; s < snps; ++s) {
        std::string codes;
        for (std::size_t i = 0; i < subjects; ++i) codes += "0231"[(i + s) % 4];
        blocks.push_back(codes);
    }
    return bedBytes(blocks);
}
const std::string kBed = bedFor(5, 3);  // 3 + 3 x 2 bytes


// A text with NUL bytes in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

std::size_t lineCount(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

struct Row {
    std::string name;
    std::function<void(const TempDir&)> change;  // applied to the valid file set
    int status = 1;
    std::string err = "";     // standard error, exactly
    std::string out = "";     // a text that standard output holds
    std::string outFam = "";  // the output .fam, when given
    std::vector<std::string> args = {"-i", "in.bed", "-o", "out"};
    bool createsNothing = false;  // the run ends before any file is created, the log included
    bool complete = false;        // a complete run whose outputs stay, whatever the status
};

// A family file with the input .bed that fits the `subjects` records it holds.
std::function<void(const TempDir&)> fam(const std::string& text, std::size_t subjects) {
    return [=](const TempDir& dir) {
        dir.write("in.fam", text);
        dir.write("in.bed", bedFor(subjects, 3));
    };
}
std::function<void(const TempDir&)> bim(const std::string& text, std::size_t snps = 3) {
    return [=](const TempDir& dir) {
        dir.write("in.bim", text);
        dir.write("in.bed", bedFor(5, snps));
    };
}
std::function<void(const TempDir&)> file(const std::string& name, const std::string& content) {
    return [=](const TempDir& dir) { dir.write(name, content); };
}
std::function<void(const TempDir&)> folderAt(const std::string& name) {
    return [=](const TempDir& dir) {
        fs::remove(dir / name);
        fs::create_directory(dir / name);
    };
}
std::function<void(const TempDir&)> missing(const std::string& name) {
    return [=](const TempDir& dir) { fs::remove(dir / name); };
}
std::function<void(const TempDir&)> linkToFullDevice(const std::string& name) {
    return [=](const TempDir& dir) { fs::create_symlink("/dev/full", dir / name); };
}
// A file whose first read fails with EIO: a link to the reading process's own memory, read at
// address 0, which is never mapped.
std::function<void(const TempDir&)> readFails(const std::string& name) {
    return [=](const TempDir& dir) {
        fs::remove(dir / name);
        fs::create_symlink("/proc/self/mem", dir / name);
    };
}
std::function<void(const TempDir&)> unchanged() {
    return [](const TempDir&) {};
}

std::vector<Row> rows() {
    std::vector<Row> rows;
    const std::vector<std::string> withProband = {"-i", "in.bed", "-o", "out", "-pro", "pro.txt"};

    // The genotype file cut at every length short of complete, and one byte too long.
    for (std::size_t length = 0; length < kBed.size(); ++length)
        rows.push_back({.name = ".bed cut to " + std::to_string(length) + " bytes",
                        .change = file("in.bed", kBed.substr(0, length)),
                        .err = length < 3 ? kOldVersion : bedLengthError("shorter", 9, length),
                        .out = length < 3 ? "" : "\nNumber of subjects: 5\n"});
    rows.push_back({.name = ".bed one byte too long",
                    .change = file("in.bed", kBed + '\0'),
                    .err = bedLengthError("longer", 9, 10)});

    // Header variants.
    const std::string body = kBed.substr(3);
    rows.push_back({.name = "header 6c 1b 00",
                    .change = file("in.bed", std::string("\x6c\x1b\x00", 3) + body),
                    .err = kIndividualMajor});
    rows.push_back({.name = "header 6c 1c 01", .change = file("in.bed", "\x6c\x1c\x01" + body), .err = kOldVersion});
    rows.push_back({.name = "header 1b 6c 01", .change = file("in.bed", "\x1b\x6c\x01" + body), .err = kOldVersion});
    rows.push_back({.name = "header 00 00 00 of a file that is all zeros",
                    .change = file("in.bed", std::string(kBed.size(), '\0')),
                    .err = kOldVersion});
    rows.push_back({.name = "header 6c 1b 02 is SNP-major",
                    .change = file("in.bed", "\x6c\x1b\x02" + body),
                    .status = 0,
                    .outFam = kCaseFam});
    rows.push_back({.name = "header 6c 1b ff is SNP-major",
                    .change = file("in.bed", "\x6c\x1b\xff" + body),
                    .status = 0,
                    .outFam = kCaseFam});

    // Family files: fields are taken six at a time whatever the lines say.
    rows.push_back({.name = ".fam with a short last line drops that record",
                    .change = fam("F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2\n", 4),
                    .status = 0,
                    .out = "\nNumber of subjects: 4\n",
                    .outFam = kCaseFam});
    rows.push_back({.name = ".fam with a short first line shifts every later record",
                    .change = fam("F1 D 0 0 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\n", 4),
                    .status = 0,
                    .out = "\nNumber of subjects: 4\n          Males: 3 (75%)\n          Females: 1 (25%)\n"
                           "          Unknown sex: 0 (0%)\n          Affected: 0 (0%)\n",
                    .outFam = ""});
    rows.push_back({.name = ".fam with a long first line shifts every later record",
                    .change = fam("F1 D 0 0 1 1 x\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\n", 5),
                    .status = 0,
                    .out = "\nNumber of subjects: 5\n          Males: 1 (20%)\n          Females: 0 (0%)\n"
                           "          Unknown sex: 4 (80%)\n          Affected: 3 (60%)\n",
                    .outFam = ""});
    rows.push_back({.name = ".fam with a 10 MB line",
                    .change = fam("F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 " + std::string(10 << 20, 'x') +
                                      " 0 0 1 1\nF2 Y 0 0 2 1\n",
                                  5),
                    .status = 0,
                    .outFam = kCaseFam});
    rows.push_back(
        {.name = ".fam with CR LF line ends",
         .change = fam("F1 D 0 0 1 1\r\nF1 M 0 0 2 1\r\nF1 C D M 2 2\r\nF2 X 0 0 1 1\r\nF2 Y 0 0 2 1\r\n", 5),
         .status = 0,
         .out = "\nNumber of subjects: 5\n          Males: 2 (40%)\n          Females: 3 (60%)\n",
         .outFam = kCaseFam});
    rows.push_back({.name = ".fam without a final line end",
                    .change = fam(kFam.substr(0, kFam.size() - 1), 5),
                    .status = 0,
                    .out = "\nNumber of subjects: 5\n",
                    .outFam = kCaseFam});
    rows.push_back(
        {.name = "empty .fam", .change = fam("", 0), .status = 0, .out = "\nNumber of subjects: 0\n", .outFam = ""});

    // SNP map files: a field that the file's end leaves unread keeps the previous record's value.
    rows.push_back({.name = ".bim with a short last line takes the missing field from the record before",
                    .change = bim("1 snp1 0 1 A C\n1 snp2 0 2 A C\n1 snp3 0 3 A\n"),
                    .status = 0,
                    .out = "\nNumber of SNPs: 3\n",
                    .outFam = kCaseFam});
    rows.push_back({.name = ".bim with a short first line shifts a name into the chromosome",
                    .change = bim("1 snp1 0 1 A\n1 snp2 0 2 A C\n1 snp3 0 3 A C\n"),
                    .err = chromosomeError("snp2")});
    rows.push_back({.name = ".bim with a long first line shifts an allele into the chromosome",
                    .change = bim("1 snp1 0 1 A C 1\n1 snp2 0 2 A C\n1 snp3 0 3 A C\n"),
                    .err = chromosomeError("C")});
    rows.push_back({.name = ".bim with a 10 MB line",
                    .change = bim("1 snp1 0 1 A C\n1 " + std::string(10 << 20, 's') + " 0 2 A C\n1 snp3 0 3 A C\n"),
                    .status = 0,
                    .out = "\nNumber of SNPs: 3\n",
                    .outFam = kCaseFam});
    rows.push_back({.name = ".bim with CR LF line ends",
                    .change = bim("1 snp1 0 1 A C\r\n1 snp2 0 2 A C\r\n1 snp3 0 3 A C\r\n"),
                    .status = 0,
                    .out = "\nNumber of SNPs: 3\n",
                    .outFam = kCaseFam});
    rows.push_back({.name = ".bim without a final line end",
                    .change = bim(kBim.substr(0, kBim.size() - 1)),
                    .status = 0,
                    .out = "\nNumber of SNPs: 3\n",
                    .outFam = kCaseFam});
    rows.push_back({.name = "empty .bim", .change = bim(""), .err = chromosomeError("")});

    // Each input as a folder or missing: that input's own message.
    const std::string noBed = "\nCannot read binary genotype file: in.bed!\n";
    const std::string noFam = "\nCannot read corresponding family file: in.fam!\n";
    const std::string noBim = "\nCannot read SNP file: in.bim!\n";
    rows.push_back({.name = ".bed is a folder", .change = folderAt("in.bed"), .err = noBed});
    rows.push_back({.name = ".bed is missing", .change = missing("in.bed"), .err = noBed});
    rows.push_back({.name = ".fam is a folder", .change = folderAt("in.fam"), .err = noFam});
    rows.push_back({.name = ".fam is missing", .change = missing("in.fam"), .err = noFam});
    rows.push_back({.name = ".bim is a folder", .change = folderAt("in.bim"), .err = noBim});
    rows.push_back({.name = ".bim is missing", .change = missing("in.bim"), .err = noBim});
    rows.push_back({.name = "proband file is a folder",
                    .change = folderAt("pro.txt"),
                    .err = "Proband file pro.txt not found!\n",
                    .args = withProband});
    rows.push_back({.name = "proband file is missing",
                    .change = missing("pro.txt"),
                    .err = "Proband file pro.txt not found!\n",
                    .args = withProband});
    rows.push_back({.name = "parameter file is a folder",
                    .change = folderAt("pf.txt"),
                    .err = "Cannot read parameter file: pf.txt!\n",
                    .out = kBanner,
                    .args = {"-pf", "pf.txt"},
                    .createsNothing = true});
    rows.push_back({.name = "parameter file is missing",
                    .change = missing("pf.txt"),
                    .err = "Cannot read parameter file: pf.txt!\n",
                    .out = kBanner,
                    .args = {"-pf", "pf.txt"},
                    .createsNothing = true});
    rows.push_back({.name = "parameter file with a NUL byte",
                    .change = file("pf.txt", bytes("-i in.bed -o out\0x\n")),
                    .err = "Cannot read parameter file: pf.txt!\n",
                    .out = kBanner,
                    .args = {"-pf", "pf.txt"},
                    .createsNothing = true});

    // A text input that holds a NUL byte, or whose reading fails (a read of /proc/self/mem at offset
    // 0 fails with EIO), is refused as a whole where it is opened, with the message of a file that
    // cannot be read: before the map is read for the family file, before the first record is used for
    // the map.
    const std::string noPro = "Proband file pro.txt not found!\n";
    const std::string chromosomeY = "1 snp1 0 1 A C\nY snp2 0 2 A C\n1 snp3 0 3 A C\n";
    rows.push_back(
        {.name = ".fam with a NUL byte in an ID",
         .change = fam(bytes("F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C\0c D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\n"), 5),
         .err = noFam});
    rows.push_back({.name = ".fam with a NUL byte in its last record wins over a refused chromosome in the .bim",
                    .change =
                        [=](const TempDir& dir) {
                            dir.write("in.fam", bytes("F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\n"
                                                      "F2 Y 0 0 2 1\nF3 Z\0 0 0 1 1\n"));
                            dir.write("in.bim", chromosomeY);
                        },
                    .err = noFam});
    rows.push_back({.name = ".bim with a NUL byte after a refused chromosome",
                    .change = bim(bytes("1 snp1 0 1 A C\nY snp2 0 2 A C\n1 snp3 0 3 A C\n1 snp4\0 0 4 A C\n"), 4),
                    .err = noBim});
    rows.push_back({.name = "proband file with a NUL byte",
                    .change = file("pro.txt", bytes("F1 C\0\n")),
                    .err = noPro,
                    .args = withProband});
    rows.push_back({.name = ".bed read fails", .change = readFails("in.bed"), .err = kReadError});
    rows.push_back({.name = ".fam read fails", .change = readFails("in.fam"), .err = noFam});
    rows.push_back({.name = ".bim read fails", .change = readFails("in.bim"), .err = noBim});
    rows.push_back(
        {.name = "proband file read fails", .change = readFails("pro.txt"), .err = noPro, .args = withProband});
    rows.push_back({.name = "parameter file read fails",
                    .change = readFails("pf.txt"),
                    .err = "Cannot read parameter file: pf.txt!\n",
                    .out = kBanner,
                    .args = {"-pf", "pf.txt"},
                    .createsNothing = true});
    rows.push_back({.name = "compressed input",
                    .change = file("in.bed.gz", "not really compressed"),
                    .err = "gzipped files are not handled, please use a .bed file instead!\n",
                    .args = {"-i", "in.bed.gz", "-o", "out"}});

    // Outputs that cannot be written.
    rows.push_back({.name = "output in a missing folder",
                    .change = unchanged(),
                    .err = "\nCannot write output file: nodir/out.bim!\n",
                    .args = {"-i", "in.bed", "-o", "nodir/out", "-log", "out.log"}});
    rows.push_back({.name = "info file in a missing folder",
                    .change = unchanged(),
                    .err = "\nCannot write output file: nodir/out.info!\n",
                    .args = {"-i", "in.bed", "-o", "out", "-info", "nodir/out.info"}});
    for (const std::string name : {"out.bim", "out.fam", "out.bed"})
        rows.push_back({.name = name + " on a full device",
                        .change = linkToFullDevice(name),
                        .err = "\nCannot write output file: " + name + "!\n"});
    rows.push_back({.name = "info file on a full device",
                    .change = unchanged(),
                    .err = "\nCannot write output file: /dev/full!\n",
                    .args = {"-i", "in.bed", "-o", "out", "-info", "/dev/full"}});
    rows.push_back({.name = "log in a missing folder: nothing is created",
                    .change = unchanged(),
                    .err = "\nCannot write log file: nodir/out.log!\n",
                    .args = {"-i", "in.bed", "-o", "out", "-log", "nodir/out.log"},
                    .createsNothing = true});
    rows.push_back({.name = "log on a full device: the outputs are complete, the log's loss is reported",
                    .change = unchanged(),
                    .status = 1,
                    .err = "Cannot write log file: /dev/full!\n",
                    .outFam = kCaseFam,
                    .args = {"-i", "in.bed", "-o", "out", "-log", "/dev/full"},
                    .complete = true});
    rows.push_back({.name = "log on a full device and another error: that error alone",
                    .change = bim("1 snp1 0 1 A C\nY snp2 0 2 A C\n", 2),
                    .err = chromosomeError("Y"),
                    .args = {"-i", "in.bed", "-o", "out", "-log", "/dev/full"}});

    // Outputs that would replace an input or each other: nothing is written at all.
    const auto collision = [&](const std::string& name, std::vector<std::string> args, const std::string& message,
                               std::function<void(const TempDir&)> change = unchanged()) {
        rows.push_back(
            {.name = name, .change = change, .err = message, .args = std::move(args), .createsNothing = true});
    };
    collision("-o names the input set", {"-i", "in.bed", "-o", "in"},
              "\nOutput file in.bim would overwrite input file in.bim!\n");
    collision("-log names the .bed", {"-i", "in.bed", "-o", "out", "-log", "in.bed"},
              "\nOutput file in.bed would overwrite input file in.bed!\n");
    collision("-info names the .fam", {"-i", "in.bed", "-o", "out", "-info", "./in.fam"},
              "\nOutput file ./in.fam would overwrite input file in.fam!\n");
    collision("-info-fa names the proband file",
              {"-i", "in.bed", "-o", "out", "-pro", "pro.txt", "-info-fa", "pro.txt"},
              "\nOutput file pro.txt would overwrite input file pro.txt!\n");
    collision("-log names the parameter file", {"-pf", "pf.txt"},
              "\nOutput file pf.txt would overwrite input file pf.txt!\n",
              file("pf.txt", "-i in.bed -o out -log pf.txt\n"));
    collision("-log names the compressed input", {"-i", "in.bed.gz", "-o", "out", "-log", "in.bed.gz"},
              "\nOutput file in.bed.gz would overwrite input file in.bed.gz!\n", file("in.bed.gz", "compressed"));
    collision("-info names the compressed input", {"-i", "in.GZIP", "-o", "out", "-info", "sub/../in.GZIP"},
              "\nOutput file sub/../in.GZIP would overwrite input file in.GZIP!\n", file("in.GZIP", "compressed"));
    collision("-log names the output .fam", {"-i", "in.bed", "-o", "out", "-log", "out.fam"},
              "\nOutput files out.fam and out.fam are the same file!\n");
    collision("-info names the output .bed", {"-i", "in.bed", "-o", "out.bed", "-info", "out.bed"},
              "\nOutput files out.bed and out.bed are the same file!\n");
    collision("-log and -info name one file", {"-i", "in.bed", "-o", "out", "-log", "x.txt", "-info", "./x.txt"},
              "\nOutput files x.txt and ./x.txt are the same file!\n");
    // Names are compared as the outputs are made: through their links, to a file that does not exist yet
    // too (a relative target from the link's folder).
    const auto link = [](const std::string& name, const std::string& target) {
        return [=](const TempDir& dir) { fs::create_symlink(target, dir / name); };
    };
    collision("the output .fam is a link to the info file's name",
              {"-i", "in.bed", "-o", "out", "-pc3", "-info", "newfam"},
              "\nOutput files out.fam and newfam are the same file!\n", link("out.fam", "newfam"));
    collision("the log is a link in a folder to the info file's name",
              {"-i", "in.bed", "-o", "out", "-log", "sub/x", "-info", "newinfo"},
              "\nOutput files sub/x and newinfo are the same file!\n", link("sub/x", "../newinfo"));
    collision("the info file is a link to a link to the .fam", {"-i", "in.bed", "-o", "out", "-info", "i.txt"},
              "\nOutput file i.txt would overwrite input file in.fam!\n", [=](const TempDir& dir) {
                  fs::create_symlink("j.txt", dir / "i.txt");
                  fs::create_symlink("in.fam", dir / "j.txt");
              });
    return rows;
}

}  // namespace

TEST(MalformedInput, EveryRowEndsAsStatedAndLeavesTheInputsAlone) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("in.fam", kFam);
        dir.write("in.bim", kBim);
        dir.write("in.bed", kBed);
        dir.write("pro.txt", "F1 C\n");
        dir.write("pf.txt", "-i in.bed -o out\n");
        fs::create_directory(dir / "sub");
        row.change(dir);
        const auto before = folderSnapshot(dir.path(), Content::Checksum);

        const RunResult run = runTrivexa(dir.path(), row.args);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, row.err);
        if (!row.out.empty()) {
            EXPECT_NE(run.out.find(row.out), std::string::npos) << run.out;
        }

        auto after = folderSnapshot(dir.path(), Content::Checksum);
        for (const auto& [name, sum] : before) EXPECT_EQ(after[name], sum) << name << " changed";
        if (row.status != 0 && !row.complete) {
            // An error leaves no output file, nor a temporary one; only the log, when it was opened.
            for (const auto& [name, sum] : after) {
                if (!before.count(name)) {
                    EXPECT_TRUE(name == "out.log" && !row.createsNothing) << name << " created";
                }
            }
        }
        if (fs::is_regular_file(dir / "out.log")) {
            const std::string log = dir.read("out.log");
            EXPECT_EQ(log.substr(log.size() - std::min(log.size(), run.err.size())), run.err);
        }
        if (row.status == 0 || row.complete) {
            // A complete run writes a consistent file set.
            const std::string outFam = dir.read("out.fam");
            const std::size_t individuals = lineCount(outFam);
            const std::size_t snps = lineCount(dir.read("out.bim"));
            EXPECT_EQ(snps, 3u);
            EXPECT_EQ(dir.read("out.bed").size(), 3 + snps * ((individuals + 3) / 4));
            EXPECT_EQ(outFam, row.outFam);
        }
    }
}
