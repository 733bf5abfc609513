#include <csignal>

#include "app/run.h"
#include "app/signals.h"

int main(int argc, char** argv) {
    // First, before any other thread exists, so that every thread blocks the signals it waits for.
    trivexa::takeOverInterruptingSignals();
    // A screen that goes away (a pipe whose reader ended) must not stop the run: its writes just fail.
    std::signal(SIGPIPE, SIG_IGN);
    // A write beyond the file size limit (ulimit -f) must fail as any failed write does, not end the
    // run with the temporary files left.
    std::signal(SIGXFSZ, SIG_IGN);
    return trivexa::runTool(argc, argv, trivexa::Tables::KeptToExit);
}
