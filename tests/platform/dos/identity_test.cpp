// What tells a file apart from one made later under a freed inode number.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos/dos_host.h"

namespace {

// Every record has the same device and inode 1234. Only whether a birth time is present, the birth
// time, the change time and the size vary.
struct statx record(bool with_birth, int64_t born, int64_t changed, uint64_t size) {
  struct statx st {};
  st.stx_mask = STATX_BASIC_STATS | (with_birth ? STATX_BTIME : 0u);
  st.stx_dev_major = 8;
  st.stx_dev_minor = 1;
  st.stx_ino = 1234;
  st.stx_btime.tv_sec = born;
  st.stx_ctime.tv_sec = changed;
  st.stx_size = size;
  return st;
}

TEST(FileIdentity, TheSameInodeIsTheSameFileOnlyWhileWhatAFileMadeLaterCannotShareIsTheSame) {
  struct Case {
    const char* what;
    struct statx later;
    bool same;
  };
  const struct statx listed = record(true, 100, 200, 10);
  const struct statx listed_unborn = record(false, 0, 200, 10);
  const Case cases[] = {
      {"written since: the birth time stays", record(true, 100, 300, 99), true},
      {"made again: another birth time", record(true, 101, 200, 10), false},
      {"no birth time, untouched", record(false, 0, 200, 10), true},
      {"no birth time, changed since", record(false, 0, 201, 10), false},
      {"no birth time, another size", record(false, 0, 200, 11), false},
  };
  for (const Case& c : cases) {
    // Each later record is compared with a first record that has a birth time exactly when it
    // does.
    const struct statx& first = c.later.stx_mask & STATX_BTIME ? listed : listed_unborn;
    const dos::FileIdentity a = dos::identity_of_statx(first);
    const dos::FileIdentity b = dos::identity_of_statx(c.later);
    // When both have birth times, the birth time alone decides, so a later write still counts as
    // the same file. Without birth times, change time and size must both match.
    EXPECT_EQ(a == b, c.same) << c.what;
    EXPECT_TRUE(dos::same_inode(a, b)) << c.what;
  }
}

}  // namespace
