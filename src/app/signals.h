#pragma once

namespace trivexa {

// Every signal that ends the process by default and is no sign of a fault in the program (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
// SIGSTKFLT and the real-time signals), each only when its action is the default one (a signal ignored
// when the run started, as under nohup, stays ignored): blocked in every thread, and waited for by a
// thread of their own, which ends the run as reportInterruption (core/report.h) says and then lets the
// process die of the signal, so that a shell or a scheduler sees the usual status. To be called first, before
// any other thread exists. When the thread cannot be started, the signals keep their default action.
void takeOverInterruptingSignals();

}  // namespace trivexa
