#include "app/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

#include "core/report.h"

namespace trivexa {

namespace {
// The waiting thread needs little stack; asking for little keeps an address-space limit from
// stopping it.
constexpr std::size_t kStackSize = std::size_t(256) << 10;

sigset_t waitedSignals;

// Every signal whose default action ends the process, but SIGKILL and SIGSTOP (which cannot be
// caught), the signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP,
// SIGSYS, SIGABRT), SIGPIPE (ignored, main.cpp) and SIGXFSZ (ignored, so that a write beyond a file
// size limit fails as a write does).
std::vector<int> interruptingSignals() {
    std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                                SIGALRM, SIGPROF, SIGVTALRM, SIGXCPU, SIGIO};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

void* waitForSignals(void*) {
    int signal = 0;
    if (sigwait(&waitedSignals, &signal) != 0) return nullptr;
    if (!reportInterruption(signal)) return nullptr;  // the run is ending on its own
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);  // not reached: the default action of these signals ends the process
}
}  // namespace

void takeOverInterruptingSignals() {
    sigemptyset(&waitedSignals);
    bool any = false;
    for (const int signal : interruptingSignals()) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL) {
            sigaddset(&waitedSignals, signal);
            any = true;
        }
    }
    if (!any) return;

    sigset_t previous;
    if (pthread_sigmask(SIG_BLOCK, &waitedSignals, &previous) != 0) return;
    pthread_attr_t attributes;
    bool started = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, kStackSize);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        started = pthread_create(&thread, &attributes, waitForSignals, nullptr) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started) pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace trivexa
