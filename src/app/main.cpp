#include <csignal>

#include "app/run.h"

int main(int argc, char** argv) {
    // A screen that goes away (a pipe whose reader ended) must not stop the run: its writes just fail.
    std::signal(SIGPIPE, SIG_IGN);
    return trivexa::runTool(argc, argv, trivexa::Tables::KeptToExit);
}
