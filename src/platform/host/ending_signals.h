#pragma once
// The signals whose default action ends the process, for the handlers that
// must run before it ends: giving the terminal back, removing a partly
// written output. SIGKILL cannot be caught.
#include <csignal>

namespace host {

inline constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Calls `each` with every ending signal, the real-time ones (whose numbers
// are known only at run time) included.
template <typename Each>
void for_each_ending_signal(Each each) {
  for (const int signal_number : kEndingSignals) each(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) each(signal_number);
}

}  // namespace host
