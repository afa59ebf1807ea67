// The handlers that remove a temporary when a signal ends the program: held
// for a whole run of many outputs, and what was there before put back after.
#include "platform/host/interrupt_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace {

void user_handler(int) {}

// The handler SIGTERM has now.
void* handler_of_sigterm() {
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(current.sa_sigaction)
                                              : reinterpret_cast<void*>(current.sa_handler);
}

TEST(InterruptCleanup, HeldHandlersStayBetweenOutputsAndThePreviousOnesComeBack) {
  struct sigaction mine {};
  mine.sa_handler = user_handler;
  sigemptyset(&mine.sa_mask);
  struct sigaction saved {};
  ASSERT_EQ(::sigaction(SIGTERM, &mine, &saved), 0);
  const int dir = ::open("/tmp", O_RDONLY | O_DIRECTORY);
  {
    const host::HoldInterruptHandlers held;
    void* const ours = handler_of_sigterm();
    EXPECT_NE(ours, reinterpret_cast<void*>(user_handler));
    for (const char* name : {"one.tmp", "two.tmp"}) {
      const host::RemoveOnInterrupt armed(dir, name);
      EXPECT_EQ(handler_of_sigterm(), ours);
    }
    EXPECT_EQ(handler_of_sigterm(), ours) << "held between outputs";
  }
  EXPECT_EQ(handler_of_sigterm(), reinterpret_cast<void*>(user_handler));
  {
    const host::RemoveOnInterrupt alone(dir, "three.tmp");
    EXPECT_NE(handler_of_sigterm(), reinterpret_cast<void*>(user_handler));
  }
  EXPECT_EQ(handler_of_sigterm(), reinterpret_cast<void*>(user_handler));
  ::close(dir);
  ::sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
