#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/cli.h"
#include "support/fixture.h"

// A screen that goes away or fails, a run that is killed half-way, and the same run twice.

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kOutputs = {"out.bed", "out.bim", "out.fam", "out.info"};

// The example file set copied into `dir`.
void copyExample(const TempDir& dir) {
    for (const std::string name : {"trios.bed", "trios.bim", "trios.fam", "probands.txt"})
        fs::copy_file(fs::path(TRIVEXA_SOURCE_DIR) / "examples" / name, dir / name);
}

// The exit status, 128 + the signal's number for a run ended by a signal.
int waitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The log without its run-time line, the one line that may differ between two runs.
std::string withoutRunTime(std::string log) {
    const std::size_t at = log.find("Run time: ");
    if (at != std::string::npos) log.erase(at, log.find('\n', at) + 1 - at);
    return log;
}

std::map<std::string, std::string> outputsOf(const TempDir& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : kOutputs) files[name] = dir.read(name);
    files["log"] = withoutRunTime(dir.read("out.log"));
    return files;
}

}  // namespace

TEST(ScreenFaults, AScreenThatIsGoneOrFullDoesNotStopTheRun) {
    const std::vector<std::string> args = {"-i", "trios.bed", "-o", "out", "-pc3", "-info-fama", "out.info"};
    TempDir reference;
    copyExample(reference);
    const RunResult normal = runTrivexa(reference.path(), args);
    ASSERT_EQ(normal.status, 0);

    for (const std::string screen : {"a pipe whose reader has gone", "/dev/full"}) {
        SCOPED_TRACE(screen);
        TempDir dir;
        TempDir capture;
        copyExample(dir);
        int fd = -1;
        if (screen == "/dev/full") {
            fd = open("/dev/full", O_WRONLY);
        } else {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            close(ends[0]);  // the reader ended before the first line was written
            fd = ends[1];
        }
        ASSERT_GE(fd, 0);
        const pid_t pid = startTrivexa(dir.path(), args, fd, capture / "stderr");
        close(fd);
        EXPECT_EQ(waitForExit(pid), 0);
        EXPECT_EQ(capture.read("stderr"), normal.err);
        EXPECT_EQ(outputsOf(dir), outputsOf(reference));
    }
}

TEST(ScreenFaults, AKilledRunLeavesTheScreenAndTheLogAsFarAsItGot) {
    TempDir dir;
    TempDir capture;
    copyExample(dir);
    // Opening a proband file that is a named pipe waits for a writer: the run stops there, after the
    // echo, as long as the test wants.
    ASSERT_EQ(mkfifo((dir / "pro.fifo").c_str(), 0644), 0);
    const int screen = open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(screen, 0);
    const pid_t pid =
        startTrivexa(dir.path(), {"-i", "trios.bed", "-o", "out", "-pro", "pro.fifo"}, screen, capture / "stderr");
    close(screen);

    const std::string printed = kBanner +
                                "Parameters:\nInput file: trios.bed\nOutput file: out\nLog file: out.log\n"
                                "Number of pseudocontrols per trio: 1\nProband file: pro.fifo\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (dir.read("out.log") != printed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGKILL);
    EXPECT_EQ(waitForExit(pid), 128 + SIGKILL);
    EXPECT_EQ(dir.read("out.log"), printed);
    EXPECT_EQ(capture.read("stdout"), printed);
}

// The progress line on a terminal (a pseudo-terminal's other end) when an error comes while it is
// shown: the error erases it first and starts on a line of its own. The .bed comes through a pipe
// that holds its first block and ends after a while inside the second: the line shows the first
// block, then comes the read error.
TEST(ScreenProgress, AnErrorWhileTheLineIsShownStartsOnALineOfItsOwn) {
    TempDir dir;
    TempDir capture;
    // Five subjects: two bytes a block; the pipe ends in the second block.
    writeFileSet(dir.path(), "in",
                 {"F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\nF2 X 0 0 1 1\nF2 Y 0 0 2 1\n", "", {"02200", "23300"}});
    const std::string bed = dir.read("in.bed").substr(0, 6);
    fs::remove(dir / "in.bed");
    PipeFeeder feeder(dir / "in.bed", bed, 5);

    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int screen = open("/dev/null", O_WRONLY);
    const pid_t pid = startTrivexa(dir.path(), {"-i", "in.bed", "-o", "out"}, screen, ptsname(terminal));
    close(screen);
    feeder.waitUntilHeld();
    // Longer than the line waits before it first appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    feeder.release();
    EXPECT_EQ(waitForExit(pid), 1);
    feeder.finish();

    std::string shown;
    char chunk[4096];
    for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, std::size_t(got));
    close(terminal);
    const std::size_t line = shown.find("SNP 1 of 2 (50%), ");
    const std::size_t error = shown.find("Error: something is up with reading the binary (.bed) SNP file!");
    ASSERT_NE(line, std::string::npos) << shown;
    ASSERT_NE(error, std::string::npos) << shown;
    // Between the line and the error: the line blanked out, the cursor at its start.
    const std::size_t left = shown.find(" left", line);
    ASSERT_LT(left, error) << shown;
    const std::string between = shown.substr(left + 5, error - left - 5);
    std::string blanked(left + 5 - line + 2, ' ');
    blanked.front() = blanked.back() = '\r';
    EXPECT_EQ(between, blanked) << shown;
}

TEST(Determinism, TheSameInputsGiveTheSameFiles) {
    const std::vector<std::vector<std::string>> optionSets = {
        {"-pc3", "-info-fama", "out.info"},
        {"-pc1", "-cepg", "-xtrio", "-pro", "probands.txt", "-info-fa", "out.info"},
        {"-pc15", "-snpnos", "7", "2", "-cepg", "-info-fama", "out.info"},
    };
    for (const auto& options : optionSets) {
        std::vector<std::string> args = {"-i", "trios.bed", "-o", "out"};
        args.insert(args.end(), options.begin(), options.end());
        SCOPED_TRACE(options.front());
        TempDir dir;
        copyExample(dir);
        const RunResult first = runTrivexa(dir.path(), args);
        ASSERT_EQ(first.status, 0) << first.err;
        const auto firstFiles = outputsOf(dir);
        const RunResult second = runTrivexa(dir.path(), args);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(withoutRunTime(second.out), withoutRunTime(first.out));
        EXPECT_EQ(second.err, first.err);
        EXPECT_EQ(outputsOf(dir), firstFiles);
    }
}
