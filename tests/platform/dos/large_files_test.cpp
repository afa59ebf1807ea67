// Files of 4 GiB and more, made sparse with ftruncate so they take no disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;

constexpr int64_t k5GiB = int64_t{5} << 30;

TEST_F(DosDir, SparseFileOver4GiBHas64BitLengthAndPositions) {
  dos::File file = dos::File::create(dos("BIG.BIN").c_str());
  ASSERT_TRUE(file);
  if (::truncate(host("BIG.BIN").c_str(), k5GiB) != 0) GTEST_SKIP() << "no 5 GiB sparse file here";

  EXPECT_EQ(file.length64(), k5GiB);
  EXPECT_EQ(dos::file_length64(file.handle()), k5GiB);
  EXPECT_EQ(file.length(), -1);     // beyond 31 bits the DOS length fails ...
  EXPECT_EQ(file.seek(0, 2), -1);   // ... and so does a 32-bit seek there
  EXPECT_EQ(file.seek64(0, 1), 0);  // which left the position alone

  const int64_t far = (int64_t{4} << 30) + 10;
  EXPECT_EQ(file.seek64(far, 0), far);
  EXPECT_EQ(file.write("abc", 3), 3);
  EXPECT_EQ(file.seek64(-3, 1), far);
  char back[3] = {};
  EXPECT_EQ(file.read(back, 3), 3);
  EXPECT_EQ(std::string(back, 3), "abc");
  EXPECT_EQ(file.seek64(0, 2), k5GiB);
  EXPECT_EQ(file.seek64(-k5GiB - 1, 2), -1);  // before the start
  EXPECT_EQ(file.seek64(0, 3), -1);
  EXPECT_EQ(file.seek64(0, 1), k5GiB);  // unchanged by the failures
  EXPECT_EQ(file.length64(), k5GiB);
}

}  // namespace
