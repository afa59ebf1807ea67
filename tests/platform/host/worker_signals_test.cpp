// A worker thread's mask: every signal blocked but the faults, and the
// starting thread's own mask left as it was.
#include "platform/host/worker_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <initializer_list>
#include <thread>

namespace {

TEST(WorkerSignals, BlocksAllButTheFaultsInTheWorkerOnly) {
  sigset_t in_worker;
  std::thread([&] {
    host::block_signals_in_worker_thread();
    pthread_sigmask(SIG_BLOCK, nullptr, &in_worker);
  }).join();
  for (const int blocked : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1, SIGALRM, SIGRTMIN})
    EXPECT_EQ(sigismember(&in_worker, blocked), 1) << blocked;
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
    EXPECT_EQ(sigismember(&in_worker, fault), 0) << fault;

  sigset_t here;
  pthread_sigmask(SIG_BLOCK, nullptr, &here);
  EXPECT_EQ(sigismember(&here, SIGINT), 0);
}

}  // namespace
