#include <fcntl.h>
#include <signal.h>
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
