// Closed standard streams are given /dev/null before anything is opened, so
// the next file opened never takes their numbers.
#include "platform/host/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child: closes the listed streams, mends them, and answers through the
// exit status whether each is /dev/null now and a new file gets 3 or above.
int run_in_child(std::initializer_list<int> closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    for (const int fd : closed) ::close(fd);
    if (!host::open_closed_standard_streams()) ::_exit(10);
    struct stat null_st {};
    if (::stat("/dev/null", &null_st) != 0) ::_exit(11);
    for (const int fd : closed) {
      struct stat st {};
      if (::fstat(fd, &st) != 0 || st.st_rdev != null_st.st_rdev) ::_exit(12);
    }
    const int next = ::open("/dev/null", O_RDONLY);
    ::_exit(next >= 3 ? 0 : 13);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardStreams, ClosedOnesAreOpenedOnDevNull) {
  EXPECT_EQ(run_in_child({0}), 0);
  EXPECT_EQ(run_in_child({2}), 0);
  EXPECT_EQ(run_in_child({0, 1, 2}), 0);
  EXPECT_EQ(run_in_child({}), 0);
}

}  // namespace
