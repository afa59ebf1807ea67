// The one EINTR retry: made again only while the call is interrupted.
#include "platform/dos/retry_on_eintr.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A call that fails with each of `errors` in turn, then gives 7.
struct ScriptedCall {
  const int* errors;
  int count;
  int calls = 0;
  int operator()() {
    if (calls < count) {
      errno = errors[calls++];
      return -1;
    }
    ++calls;
    return 7;
  }
};

TEST(RetryOnEintr, InterruptedCallsAreMadeAgainOtherFailuresAreNot) {
  const int interrupted[] = {EINTR, EINTR};
  ScriptedCall retried{interrupted, 2};
  EXPECT_EQ(dos::retry_on_eintr([&] { return retried(); }), 7);
  EXPECT_EQ(retried.calls, 3);

  const int full[] = {EINTR, ENOSPC};
  ScriptedCall failed{full, 2};
  EXPECT_EQ(dos::retry_on_eintr([&] { return failed(); }), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(failed.calls, 2);
}

}  // namespace
