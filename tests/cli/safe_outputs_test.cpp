#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/run.h"
#include "app/signals.h"
#include "core/output_file.h"
#include "core/report.h"
#include "support/cli.h"
#include "support/fixture.h"
#include "support/report_text.h"

// Outputs appear only when a run is complete: a failed run, an interrupted one and one that runs out
// of memory leave an earlier output as it was and no temporary file; final names that are links,
// hard links or devices; the temporary files themselves while a run is held on a named pipe; the
// renames as one commit, which a failed rename undoes and a signal waits for; the temporary files that
// a killed run leaves, reported by the next.

namespace fs = std::filesystem;

namespace {

// `families` trios of father, mother and affected child, `snps` SNPs of codes 0, 2, 3 in turn.
FileSetText trios(std::size_t families, std::size_t snps) {
    FileSetText set;
    for (std::size_t f = 1; f <= families; ++f) {
        const std::string fid = std::string("F").append(std::to_string(f));
        set.fam.append(fid).append(" d 0 0 1 1\n").append(fid).append(" m 0 0 2 1\n");
        set.fam.append(fid).append(" c d m 2 2\n");
    }
    for (std::size_t s = 0; s < snps; ++s) {
        std::string block;
        for (std::size_t r = 0; r < 3 * families; ++r) block += "023"[(r + s) % 3];
        set.genotypes.push_back(block);
    }
    return set;
}

// A folder's files without the log, which every run writes in place.
std::map<std::string, std::string> withoutLog(std::map<std::string, std::string> files) {
    files.erase("out.log");
    return files;
}

// The built binary started in `dir` with standard output and standard error into `capture`.
pid_t start(const fs::path& dir, const std::vector<std::string>& args, const TempDir& capture,
            bool ignoreInterrupt = false) {
    const int screen = open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = startTrivexa(dir, args, screen, capture / "stderr", ignoreInterrupt);
    close(screen);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// Waits (at most a minute) until `file` holds `text`.
void waitForText(const TempDir& dir, const std::string& file, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (dir.read(file).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The input set pipe.bed (a named pipe fed by the returned feeder, held after two blocks), pipe.bim
// and pipe.fam, of `set`.
std::unique_ptr<PipeFeeder> heldInput(const TempDir& dir, const FileSetText& set) {
    writeFileSet(dir.path(), "pipe", set);
    const std::string bed = dir.read("pipe.bed");
    fs::remove(dir / "pipe.bed");
    const std::size_t blockSize = (set.genotypes[0].size() + 3) / 4;
    return std::make_unique<PipeFeeder>(dir / "pipe.bed", bed, 3 + 2 * blockSize);
}

// Stage 2 is done when its last line is printed; the run is then in the SNP loop, reading the pipe.
const std::string kTrioCountsEnd = "Number of pedigrees with no pseudocontrols: ";

// What a run does between two renames of its commit (the seam of core/output_file.h): after
// `signalAfter` renames it sends itself SIGTERM and gives the signal's thread time to act; after
// `folderAfter` renames it puts a folder at the final name `folder`, so that the next rename fails.
struct BetweenRenames {
    std::size_t signalAfter = 0;
    std::size_t folderAfter = 0;
    const char* folder = "";
};
BetweenRenames seam;

void atTheSeam(std::size_t renamed) {
    if (renamed == seam.signalAfter) {
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    if (renamed == seam.folderAfter) fs::create_directory(seam.folder);
}

// The whole run of `args` in `dir`, in a child of this process with the seam set, as the tool's main
// starts it; its standard error goes into `capture`. Gives the child's wait status.
int runWithSeam(const fs::path& dir, const std::vector<std::string>& args, const TempDir& capture) {
    std::vector<std::string> strings;
    std::vector<char*> argv = binaryArgv(args, strings);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((capture / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.c_str()) != 0 || out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        for (int signal = 1; signal <= SIGRTMAX; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP) ::signal(signal, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        trivexa::takeOverInterruptingSignals();
        ::signal(SIGPIPE, SIG_IGN);
        trivexa::resetOutputState();
        trivexa::outputState().endRun = [] { _exit(1); };
        trivexa::setBetweenRenamesHook(atTheSeam);
        const int status = trivexa::runTool(int(argv.size()) - 1, argv.data());
        std::fflush(nullptr);
        _exit(status);
    }
    return waitFor(pid);
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

TEST(SafeOutputs, AFailedRunLeavesAnEarlierCompleteOutputAsItWas) {
    const std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-pc3", "-info-fama", "out.info"};
    const auto withInfo = [](const std::string& info) {
        return std::vector<std::string>{"-i", "in.bed", "-o", "out", "-pc3", "-info-fama", info};
    };
    const FileSetText set = trios(3, 4);
    struct Row {
        const char* name;
        std::function<void(const TempDir&)> change;
        std::vector<std::string> args;
        std::string err;
    };
    const Row rows[] = {
        {"a chromosome error",
         [](const TempDir& dir) { dir.write("in.bim", "1 a 0 1 A C\n1 b 0 2 A C\nX c 0 3 A C\n1 d 0 4 A C\n"); },
         args,
         chromosomeError("X", kChromosomeXRemedy)},
        {"an interaction SNP that is not there",
         [](const TempDir&) {},
         {"-i", "in.bed", "-o", "out", "-pc15", "-snpnos", "1", "99", "-info-fama", "out.info"},
         "SNP numbers 1 and 99 are not valid!\nThe SNP file has 4 SNPs.\n"},
        {"a short .bed",
         [](const TempDir& dir) {
             const std::string bed = dir.read("in.bed");
             dir.write("in.bed", bed.substr(0, bed.size() - 1));
         },
         args,
         bedLengthError("shorter", 15, 14)},
        {"an info file in a folder that does not exist", [](const TempDir&) {}, withInfo("nodir/out.info"),
         "\nCannot write output file: nodir/out.info!\n"},
        {"an info file whose writing fails",
         [](const TempDir& dir) { fs::create_symlink("/dev/full", dir / "full.info"); },
         withInfo("full.info"),
         "\nCannot write output file: full.info!\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFileSet(dir.path(), "in", set);
        const RunResult first = runTrivexa(dir.path(), args);
        ASSERT_EQ(first.status, 0) << first.err;
        row.change(dir);
        const auto before = withoutLog(folderSnapshot(dir.path()));

        const RunResult run = runTrivexa(dir.path(), row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.err);
        EXPECT_TRUE(dir.read("out.log").ends_with(row.err));
        EXPECT_EQ(withoutLog(folderSnapshot(dir.path())), before) << "an output changed or a file was left";
    }
}

TEST(SafeOutputs, TemporaryFilesLieBesideTheFilesThatTheFinalNamesName) {
    TempDir dir;
    TempDir capture;
    const FileSetText set = trios(3, 6);
    const auto feeder = heldInput(dir, set);
    fs::create_directory(dir / "sub");
    // out.bed names sub/real.bed through a link; out.fam is also known as keep.fam; the info file is a
    // device, written directly.
    dir.write("sub/real.bed", "an earlier .bed");
    fs::create_symlink("sub/real.bed", dir / "out.bed");
    dir.write("out.fam", "an earlier .fam\n");
    fs::create_hard_link(dir / "out.fam", dir / "keep.fam");

    const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3", "-info", "/dev/null"}, capture);
    feeder->waitUntilHeld();
    waitForText(dir, "out.log", kTrioCountsEnd);
    const auto beside = temporaryFilesIn(dir.path());
    const auto inSub = temporaryFilesIn(dir / "sub");
    ASSERT_EQ(beside.size(), 2u);
    EXPECT_TRUE(beside[0].starts_with("out.bim.tmp.") || beside[0].starts_with("out.fam.tmp.")) << beside[0];
    EXPECT_TRUE(beside[1].starts_with("out.bim.tmp.") || beside[1].starts_with("out.fam.tmp.")) << beside[1];
    ASSERT_EQ(inSub.size(), 1u);
    EXPECT_TRUE(inSub[0].starts_with("real.bed.tmp.")) << inSub[0];
    EXPECT_EQ(dir.read("sub/real.bed"), "an earlier .bed");  // nothing has its final name yet
    EXPECT_FALSE(dir.exists("out.bim"));

    feeder->release();
    const int status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << capture.read("stderr");
    EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(temporaryFilesIn(dir / "sub"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_symlink(dir / "out.bed"));
    EXPECT_EQ(fs::read_symlink(dir / "out.bed"), "sub/real.bed");
    EXPECT_EQ(decodeBed(dir.read("sub/real.bed"), 12).size(), 6u);
    EXPECT_EQ(dir.read("keep.fam"), "an earlier .fam\n");
    EXPECT_EQ(dir.read("out.fam").substr(0, 13), "F1 c 0 0 2 2\n");
    // The mode that a plain creation gives.
    const fs::perms expected = fs::perms(0666 & ~currentUmask());
    for (const std::string name : {"out.bim", "out.fam", "sub/real.bed"})
        EXPECT_EQ(fs::status(dir / name).permissions(), expected) << name;
}

TEST(SafeOutputs, AnInterruptingSignalEndsTheRunAsKilledAndLeavesTheEarlierOutput) {
    const FileSetText set = trios(3, 6);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                             SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        TempDir capture;
        writeFileSet(dir.path(), "in", set);
        ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc3", "-info-fa", "out.info"}).status, 0);
        // Taken before the named pipe exists, which a snapshot would read.
        const auto before = withoutLog(folderSnapshot(dir.path(), Content::Checksum));
        const auto feeder = heldInput(dir, set);

        const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3", "-info-fa", "out.info"}, capture);
        feeder->waitUntilHeld();
        waitForText(dir, "out.log", kTrioCountsEnd);
        ASSERT_EQ(temporaryFilesIn(dir.path()).size(), 4u);
        kill(pid, signal);
        const int status = waitFor(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;

        const std::string message = "\nRun interrupted by signal " + std::to_string(signal) + "!\n";
        EXPECT_EQ(capture.read("stderr"), message);
        EXPECT_TRUE(dir.read("out.log").ends_with(message)) << dir.read("out.log");
        feeder->finish();
        for (const std::string name : {"pipe.bed", "pipe.bim", "pipe.fam"}) fs::remove(dir / name);
        EXPECT_EQ(withoutLog(folderSnapshot(dir.path(), Content::Checksum)), before);
    }
}

TEST(SafeOutputs, AnInterruptSignalIgnoredAtTheStartStaysIgnored) {
    TempDir dir;
    TempDir capture;
    const auto feeder = heldInput(dir, trios(3, 6));
    const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3"}, capture, true);
    feeder->waitUntilHeld();
    waitForText(dir, "out.log", kTrioCountsEnd);
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended on an ignored signal";
    feeder->release();
    status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(capture.read("stderr"), "");
    EXPECT_EQ(decodeBed(dir.read("out.bed"), 12).size(), 6u);
}

TEST(SafeOutputs, RunningOutOfMemoryIsAnErrorThatLeavesNoOutputs) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#endif
    // 300,000 trios need far more than 50 MB; the tool itself starts in less.
    TempDir dir;
    TempDir capture;
    dir.write("in.fam", trios(300000, 0).fam);
    dir.write("in.bim", "1 s1 0 1 A C\n");
    dir.write("in.bed", std::string("\x6c\x1b\x01", 3) + std::string(225000, '\0'));
    const auto before = folderSnapshot(dir.path(), Content::Checksum);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((capture / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (chdir(dir.path().c_str()) != 0 || out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execl("/bin/sh", "sh", "-c", "ulimit -v 50000 && exec \"$0\" -i in.bed -o out -pc3", TRIVEXA_BINARY,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const int status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string message = "\nError: not enough memory to complete the run!\n";
    EXPECT_EQ(capture.read("stderr"), message);
    EXPECT_TRUE(dir.read("out.log").ends_with(message));
    EXPECT_EQ(withoutLog(folderSnapshot(dir.path(), Content::Checksum)), before)
        << "an output or a temporary file was left";
}

TEST(SafeOutputs, AFailedWriteOfTheBedStopsTheRunAtThatChunk) {
    // 600 trios, 450 bytes an input block, 40,000 SNPs: 18 MB of input through a pipe, far more than
    // the chunks that the workers read ahead. The output .bed names a device that takes no data.
    const std::size_t families = 600, snps = 40000;
    TempDir dir;
    dir.write("in.fam", trios(families, 0).fam);
    std::string bim;
    for (std::size_t k = 1; k <= snps; ++k) bim.append("1 s").append(std::to_string(k)).append(" 0 1 A C\n");
    dir.write("in.bim", bim);
    const std::string bed = std::string("\x6c\x1b\x01", 3) + std::string(snps * (3 * families / 4), '\0');
    for (const std::string threads : {"1", "4"}) {
        SCOPED_TRACE("threads " + threads);
        fs::create_symlink("/dev/full", dir / "out.bed");
        PipeFeeder feeder(dir / "in.bed", bed);
        const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-threads", threads});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "\nCannot write output file: out.bed!\n");
        EXPECT_EQ(run.out.find("Number of cases"), std::string::npos);
        EXPECT_LT(feeder.finish(), bed.size() / 2) << "the input was read on after the failed write";
        EXPECT_FALSE(dir.exists("out.bim"));
        EXPECT_FALSE(dir.exists("out.fam"));
        EXPECT_EQ(temporaryFilesIn(dir.path()), std::vector<std::string>{});
        fs::remove(dir / "in.bed");
        fs::remove(dir / "out.bed");
    }
}

TEST(SafeOutputs, TheRenamesAreOneCommitThatAFailedRenameUndoesAndASignalWaitsFor) {
    const FileSetText set = trios(3, 6);
    const std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-pc3", "-info", "out.info"};
    TempDir reference;
    writeFileSet(reference.path(), "in", set);
    ASSERT_EQ(runTrivexa(reference.path(), args).status, 0);
    const auto newSet = withoutLog(folderSnapshot(reference.path()));

    const std::string complete = "\nRun interrupted by signal 15 after its outputs were complete!\n";
    struct Row {
        const char* name;
        bool earlier;  // an earlier -pc1 run without info file made out.bim, out.bed and out.fam
        BetweenRenames seam;
        int signal;  // the signal that ends the run, 0 for exit status 1
        std::string err;
    };
    const Row rows[] = {
        {"a signal after the first rename waits for the last", true, {1, 0, ""}, SIGTERM, complete},
        {"a signal after the third", false, {3, 0, ""}, SIGTERM, complete},
        {"a failed last rename puts the earlier files back", true, {0, 3, "out.info"}, 0,
         "\nCannot write output file: out.info!\n"},
        {"a failed rename removes the new files that had no earlier one", false, {0, 1, "out.bed"}, 0,
         "\nCannot write output file: out.bed!\n"},
        {"a signal during a commit that fails ends the run with the earlier files", true, {1, 3, "out.info"},
         SIGTERM, "\nRun interrupted by signal 15!\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        TempDir capture;
        writeFileSet(dir.path(), "in", set);
        if (row.earlier) {
            ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc1"}).status, 0);
        }
        auto expected = withoutLog(folderSnapshot(dir.path()));
        if (row.signal != 0 && row.err == complete) expected = newSet;
        if (*row.seam.folder != '\0') expected[row.seam.folder] = "folder";

        seam = row.seam;
        const int status = runWithSeam(dir.path(), args, capture);
        if (row.signal != 0)
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << "status " << status;
        else
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
        EXPECT_EQ(capture.read("stderr"), row.err);
        EXPECT_TRUE(dir.read("out.log").ends_with(row.err)) << dir.read("out.log");
        EXPECT_EQ(withoutLog(folderSnapshot(dir.path())), expected);
    }
}

TEST(SafeOutputs, AFinalNameThatBecameAFolderStopsTheCommitBeforeAnyRename) {
    TempDir dir;
    TempDir capture;
    const FileSetText set = trios(3, 6);
    writeFileSet(dir.path(), "in", set);
    ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc1"}).status, 0);
    // Taken before the named pipe exists, which a snapshot would read.
    auto expected = withoutLog(folderSnapshot(dir.path(), Content::Checksum));
    expected["out.fam"] = "folder";
    const auto feeder = heldInput(dir, set);
    const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3"}, capture);
    feeder->waitUntilHeld();
    waitForText(dir, "out.log", kTrioCountsEnd);
    fs::remove(dir / "out.fam");
    fs::create_directory(dir / "out.fam");
    feeder->release();
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_EQ(capture.read("stderr"), "\nCannot write output file: out.fam!\n");
    feeder->finish();
    for (const std::string name : {"pipe.bed", "pipe.bim", "pipe.fam"}) fs::remove(dir / name);
    EXPECT_EQ(withoutLog(folderSnapshot(dir.path(), Content::Checksum)), expected);
}

TEST(SafeOutputs, AFileSizeLimitMakesAWriteFailAndLeavesTheEarlierOutput) {
    // 100 trios and 1,000 SNPs: an output .bed of 100 kB, every other file under the limit of 32 kB.
    TempDir dir;
    TempDir capture;
    writeFileSet(dir.path(), "in", trios(100, 1000));
    const std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-pc3"};
    ASSERT_EQ(runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc1"}).status, 0);
    const auto before = withoutLog(folderSnapshot(dir.path(), Content::Checksum));

    std::vector<std::string> strings;
    std::vector<char*> argv = binaryArgv(args, strings);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open((capture / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open("/dev/null", O_WRONLY);
        const rlimit limit{32768, 32768};
        if (chdir(dir.path().c_str()) != 0 || err < 0 || out < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
        ::signal(SIGXFSZ, SIG_DFL);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int status = waitFor(pid);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(capture.read("stderr"), "\nCannot write output file: out.bed!\n");
    EXPECT_EQ(withoutLog(folderSnapshot(dir.path(), Content::Checksum)), before);
}

TEST(SafeOutputs, TheTemporaryFilesOfAKilledRunAreReportedByTheNextAndKept) {
    TempDir dir;
    TempDir capture;
    const FileSetText set = trios(3, 6);
    writeFileSet(dir.path(), "in", set);
    const std::vector<std::string> args = {"-i", "in.bed", "-o", "out", "-pc3", "-info", "out.info"};
    {
        const auto feeder = heldInput(dir, set);
        const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3", "-info", "out.info"}, capture);
        feeder->waitUntilHeld();
        waitForText(dir, "out.log", kTrioCountsEnd);
        kill(pid, SIGKILL);
        waitFor(pid);
    }
    const std::vector<std::string> left = temporaryFilesIn(dir.path());
    ASSERT_EQ(left.size(), 4u);
    // In the order of the outputs: .bim, .bed, .fam, info file.
    std::string names;
    for (const std::string final : {"out.bim", "out.bed", "out.fam", "out.info"})
        for (const std::string& name : left)
            if (name.starts_with(final + ".tmp.")) names += " " + name;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first run after the killed one" : "a second one");
        const RunResult run = runTrivexa(dir.path(), args);
        EXPECT_EQ(run.status, 0);
        const std::string warning = "Warning: 4 files left by an interrupted earlier run can be deleted:" + names + "!\n";
        EXPECT_EQ(run.err, warning);
        EXPECT_NE(dir.read("out.log").find(warning), std::string::npos);
        EXPECT_EQ(temporaryFilesIn(dir.path()), left);
    }
}

TEST(SafeOutputs, TemporaryFilesThatALiveRunHoldsAreNotReported) {
    TempDir dir;
    TempDir capture;
    const FileSetText set = trios(3, 6);
    writeFileSet(dir.path(), "in", set);
    fs::create_directory(dir / "sub");
    fs::create_symlink("sub/real.bed", dir / "out.bed");
    // Beside the file that out.bed names: a leftover, and a name that only looks like one.
    dir.write("sub/real.bed.tmp.Left01", "");
    dir.write("out.bim.tmp.short", "");
    dir.write("out.bim.tmp.Left-2", "");
    // A file that a live process holds, as a run holds its temporary files.
    dir.write("out.fam.tmp.Held01", "");
    const int held = open((dir / "out.fam.tmp.Held01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // A run held on a named pipe, writing the same outputs.
    const auto feeder = heldInput(dir, set);
    const pid_t pid = start(dir.path(), {"-i", "pipe.bed", "-o", "out", "-pc3"}, capture);
    feeder->waitUntilHeld();
    waitForText(dir, "out.log", kTrioCountsEnd);

    const RunResult run = runTrivexa(dir.path(), {"-i", "in.bed", "-o", "out", "-pc3", "-log", "second.log"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Warning: 1 files left by an interrupted earlier run can be deleted: sub/real.bed.tmp.Left01!\n");
    feeder->release();
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << capture.read("stderr");
    close(held);
}
