/*
 * Blocks every signal in the calling thread except SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
 * SIGABRT.
 */
#include "platform/host/worker_signals.h"

#include <pthread.h>

#include <csignal>
#include <initializer_list>

namespace host {

void block_signals_in_worker_thread() noexcept {
  sigset_t all;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, fault);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace host
