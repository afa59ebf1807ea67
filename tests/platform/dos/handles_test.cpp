// Reading, writing, seeking and closing through DOS file handles, and the
// fixed table of handles, on real scratch directories.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;
using dostest::read_all;

TEST_F(DosDir, ReadWriteSeekAndLengthInBlocks) {
  std::vector<unsigned char> data(40000);
  // Each byte is i*7+3 cut to eight bits, so a block read back at the wrong offset shows up as a
  // mismatch.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
  dos::File file = dos::File::create(dos("BLOCKS.BIN").c_str());
  ASSERT_TRUE(file);
  const int h = file.handle();
  EXPECT_EQ(dos::write_file(h, data.data(), static_cast<uint32_t>(data.size())), 40000);
  // A zero-byte write returns 0 and leaves the length at 40000.
  EXPECT_EQ(dos::write_file(h, data.data(), 0), 0);
  EXPECT_EQ(dos::file_length(h), 40000);

  // Whence 0 counts from the start, 1 from the current position and 2 from the end; the call
  // returns the new position.
  EXPECT_EQ(dos::seek_file(h, 0, 0), 0);
  std::vector<unsigned char> block(16384);
  std::vector<int32_t> counts;
  std::vector<unsigned char> back;
  for (;;) {
    const int32_t n = dos::read_file(h, block.data(), 16384);
    counts.push_back(n);
    if (n <= 0) break;
    back.insert(back.end(), block.begin(), block.begin() + n);
  }
  // 40000 = 16384 + 16384 + 7232. The fourth read, at end of file, returns 0 and ends the loop.
  EXPECT_EQ(counts, (std::vector<int32_t>{16384, 16384, 7232, 0}));
  EXPECT_EQ(back, data);

  EXPECT_EQ(dos::seek_file(h, 100, 0), 100);
  EXPECT_EQ(dos::file_length(h), 40000);  // leaves the position alone
  EXPECT_EQ(dos::seek_file(h, 10, 1), 110);
  unsigned char byte = 0;
  EXPECT_EQ(dos::read_file(h, &byte, 1), 1);
  EXPECT_EQ(byte, data[110]);
  EXPECT_EQ(dos::seek_file(h, -1, 2), 39999);
  // 40000 - 40001 would be -1, which is before the start.
  EXPECT_EQ(dos::seek_file(h, -40001, 2), -1);  // before the start
  EXPECT_EQ(dos::seek_file(h, 0, 3), -1);
  // A position past the end is accepted, up to the largest signed 32-bit value.
  EXPECT_EQ(dos::seek_file(h, 0x7FFFFFFF, 0), 0x7FFFFFFF);
  EXPECT_EQ(dos::seek_file(h, 1, 1), -1);                       // past what a 32-bit position can tell
  // This gives 39999 only if the position is still 0x7FFFFFFF: 0x7FFFFFFF - 0x7FFFFFFF + 39999.
  EXPECT_EQ(dos::seek_file(h, -0x7FFFFFFF + 39999, 1), 39999);  // unchanged by the failures
}

TEST_F(DosDir, ReadAtAPositionLeavesThePositionAlone) {
  write("at.txt", "0123456789");
  dos::File file = dos::File::open(dos("AT.TXT").c_str(), dos::Access::read);
  ASSERT_TRUE(file);
  const int h = file.handle();
  EXPECT_EQ(dos::seek_file64(h, 2, 0), 2);
  char buffer[8] = {};
  // From offset 7 in a 10-byte file, only 3 of the 8 requested bytes exist.
  EXPECT_EQ(dos::read_file_at(h, 7, buffer, sizeof buffer), 3);  // short: the rest of the file
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(dos::read_file_at(h, 10, buffer, sizeof buffer), 0);
  EXPECT_EQ(dos::read_file_at(h, 1000, buffer, sizeof buffer), 0);
  EXPECT_EQ(dos::read_file_at(h, -1, buffer, sizeof buffer), -1);
  EXPECT_EQ(dos::read_file_at(h, 0, nullptr, 1), -1);
  EXPECT_EQ(dos::seek_file64(h, 0, 1), 2);  // unmoved by any of them
  EXPECT_EQ(dos::read_file_at(-1, 0, buffer, 1), -1);
}

TEST_F(DosDir, FileMembersWorkOnTheirOwnHandle) {
  dos::File file = dos::File::create(dos("OWN.BIN").c_str());
  ASSERT_TRUE(file);
  EXPECT_EQ(file.write("hello", 5), 5);
  EXPECT_TRUE(file.flush());
  EXPECT_EQ(read("OWN.BIN"), "hello");  // on the host, not only in this handle
  EXPECT_EQ(file.length(), 5);
  EXPECT_EQ(file.length64(), 5);
  EXPECT_EQ(file.seek(1, 0), 1);
  EXPECT_EQ(file.seek64(1, 1), 2);
  char rest[8] = {};
  EXPECT_EQ(file.read(rest, sizeof rest), 3);
  EXPECT_EQ(std::string(rest, 3), "llo");

  // A default-constructed File holds no handle, and each of its members fails instead of acting.
  dos::File closed;
  EXPECT_EQ(closed.read(rest, 1), -1);
  EXPECT_EQ(closed.write("x", 1), -1);
  EXPECT_EQ(closed.length64(), -1);
  EXPECT_FALSE(closed.flush());
}

TEST_F(DosDir, InvalidHandlesFail) {
  write("f.txt", "f");
  const int open_handle = dos::open_file(dos("F.TXT").c_str(), dos::Access::read_write);
  ASSERT_GE(open_handle, 0);
  ASSERT_TRUE(dos::close_file(open_handle));
  char buffer[4] = {};
  // The handle just closed must fail just like the values that were never valid.
  for (const int h : {-1, 0, 1, 4, open_handle, 25, 1000}) {
    EXPECT_EQ(dos::read_file(h, buffer, 4), -1) << h;
    EXPECT_EQ(dos::write_file(h, buffer, 4), -1) << h;
    EXPECT_EQ(dos::seek_file(h, 0, 0), -1) << h;
    EXPECT_EQ(dos::file_length(h), -1) << h;
    EXPECT_EQ(dos::seek_file64(h, 0, 0), -1) << h;
    EXPECT_EQ(dos::file_length64(h), -1) << h;
    EXPECT_FALSE(dos::flush_file(h)) << h;
    EXPECT_FALSE(dos::close_file(h)) << h;
  }
  dos::File file = dos::File::open(dos("F.TXT").c_str(), dos::Access::read);
  ASSERT_TRUE(file);
  EXPECT_EQ(dos::read_file(file.handle(), nullptr, 4), -1);
}

TEST_F(DosDir, HandleTableIsFixedAndHandlesAreReused) {
  write("f.txt", "f");
  std::vector<dos::File> files;
  for (;;) {
    dos::File file = dos::File::open(dos("F.TXT").c_str(), dos::Access::read);
    if (!file) break;
    files.push_back(std::move(file));
    // The cap stops the loop if opens never fail.
    ASSERT_LT(files.size(), 1000u) << "the handle table never fills";
  }
  EXPECT_EQ(files.size(), 20u);
  // file_exists needs a free handle, so with the table full it reports the file as missing.
  EXPECT_FALSE(dos::file_exists(dos("F.TXT").c_str()));  // no handle left to open it with
  // Dropping the last File closes its handle, which file_exists can then use.
  files.pop_back();
  EXPECT_TRUE(dos::file_exists(dos("F.TXT").c_str()));
  dos::File moved = std::move(files.front());
  // The moved-from File gives up the handle, and the moved-to one still reads through it.
  EXPECT_FALSE(files.front().is_open());
  EXPECT_EQ(read_all(moved.handle()), "f");
}

TEST_F(DosDir, WritePastTheSizeLimitComesBackShort) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < 20000) GTEST_SKIP() << "file size limit already low";
  dos::File file = dos::File::create(dos("FULL.BIN").c_str());
  ASSERT_TRUE(file);
  rlimit small = saved;
  small.rlim_cur = 10000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<unsigned char> block(16384, 0xAA);
  // The file was created before the limit was lowered, so only the writes run into it.
  const int32_t first = dos::write_file(file.handle(), block.data(), 16384);
  const int32_t second = dos::write_file(file.handle(), block.data(), 16384);
  // The limit is restored before any check, so a failing expectation cannot leave it low for later
  // tests.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(first, 10000);  // short, and the program is still running
  EXPECT_EQ(second, 0);
  EXPECT_EQ(dos::file_length(file.handle()), 10000);
}

}  // namespace
