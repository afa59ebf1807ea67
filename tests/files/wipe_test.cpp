// The secure wipe: the confirmation, the progress window, the bytes on the
// disk between the patterns, and the files it refuses.
#include "files/wipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/files_fixture.h"
#include "files/wipe_engine.h"
#include "platform/pc/video_frame.h"

namespace {

// Reads characters from a recorded frame. Each row is 80 cells, and the character is the low byte
// of a cell.
std::string frame_row(const pc::VideoFrame& frame, int row, int column = 0, int length = 80) {
  std::string out;
  for (int c = column; c < column + length; ++c)
    out += static_cast<char>(frame.cells[static_cast<std::size_t>(row * 80 + c)] & 0xFF);
  return out;
}

// Every frame is recorded, so the wipe window can still be read after it has closed.
class WipeTest : public filestest::FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    backend.record_frames(true);
  }
  // The wipe window's interior rows (screen rows 5 to 19, columns 6 to 73)
  // in the last frame shown while the window was up.
  std::vector<std::string> last_window() const {
    // Searches from the newest frame back to the last one whose row 4 holds the wipe title. It
    // returns that frame's 15 interior rows with trailing spaces removed, or nothing if no frame
    // has the title.
    for (auto it = backend.frames().rbegin(); it != backend.frames().rend(); ++it) {
      if (frame_row(*it, 4).find("\x10 Wipe File \x11") == std::string::npos) continue;
      std::vector<std::string> rows;
      for (int r = 5; r < 20; ++r) {
        std::string text = frame_row(*it, r, 6, 68);
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
      }
      return rows;
    }
    return {};
  }
  // Builds a blank row and then, for each of the three passes, three pattern rows and a blank row:
  // 1 + 3 × 4 = 13 rows.
  static std::vector<std::string> progress(const char* length) {
    std::vector<std::string> rows{""};
    for (int pass = 1; pass <= 3; ++pass) {
      for (const char* name : {"10101010", "01010101", "Formatted disk pattern"})
        rows.push_back(" On pass " + std::to_string(pass) + " of 3  Length: " + length + "  Pattern: " + name);
      rows.push_back("");
    }
    return rows;
  }
};

TEST_F(WipeTest, DeclinedWithNOrEscLeavesTheFile) {
  dir.write("KEEP.TXT", "keep me");
  std::string question;
  // The first wait reads the question and checks help id 210. It then answers 'x', which only
  // beeps, and 'n'. The second wipe is answered with Esc.
  script({{[&] {
             for (int r = 0; r < 25; ++r) question += testsupport::row_text(r) + "\n";
             EXPECT_EQ(help_location.ids[0], 210);
           },
           {'x', 'n'}},
          {nullptr, {keycode::esc}}});
  EXPECT_EQ(wipe_with_confirmation(dir.dos("KEEP.TXT").c_str()), 0);
  EXPECT_EQ(wipe_with_confirmation(dir.dos("KEEP.TXT").c_str()), 0);
  EXPECT_EQ(dir.read("KEEP.TXT"), "keep me");
  EXPECT_EQ(beeps(), 1);  // the x
  for (const char* text : {"\x10 Wipe File \x11", " The file wipe option is very effective but it is slow.  It is not",
                           " recommended on floppy drive systems unless the file is very small.",
                           " OK to totally and forever wipe the highlighted file (Y/N)? "})
    EXPECT_NE(question.find(text), std::string::npos) << text << "\n" << question;
}

TEST_F(WipeTest, EmptyFileShowsNineStepsAndIsDeleted) {
  dir.write("EMPTY.TXT", "");
  backend.push_key('y');
  const uint64_t before = backend.clock_us();
  EXPECT_EQ(wipe_with_confirmation(dir.dos("EMPTY.TXT").c_str()), 1);
  EXPECT_FALSE(dir.exists("EMPTY.TXT"));
  // The thirteen progress rows, the Deleting row, and blank rows up to 15.
  std::vector<std::string> expected = progress("0K");
  expected.push_back(" Deleting " + dir.dos("EMPTY.TXT"));
  expected.resize(15);
  EXPECT_EQ(last_window(), expected);
  EXPECT_EQ(beeps(), 0);
  // 50 ticks of about 55 ms before the window goes.
  EXPECT_GE(backend.clock_us() - before, 50u * 54925u);
  EXPECT_LT(backend.clock_us() - before, 53u * 54925u);
}

TEST_F(WipeTest, EachPatternIsWrittenInPlaceOverTheWholeFileBeforeTheNext) {
  dir.write("SECRET.TXT", std::string(700, 's'));
  // A second name of the same file keeps its bytes readable after deletion.
  ASSERT_EQ(::link(dir.host("SECRET.TXT").c_str(), dir.host("WITNESS").c_str()), 0);
  std::vector<std::string> seen;
  std::vector<uint64_t> lengths;
  // The callback runs for every step except pass_ends. The ten readings come before each of the
  // nine patterns and before the delete.
  const WipeResult result = wipe_and_delete(dir.dos("SECRET.TXT").c_str(), [&](const WipeStep& step) {
    if (step.kind == WipeStep::pass_ends) return;
    seen.push_back(dir.read("WITNESS"));
    lengths.push_back(step.length);
  });
  EXPECT_EQ(result, WipeResult::wiped);
  ASSERT_EQ(seen.size(), 10u);  // before each of the nine patterns, and before deleting
  EXPECT_EQ(seen[0], std::string(700, 's'));
  for (std::size_t i = 1; i < seen.size(); ++i)
    EXPECT_EQ(seen[i], std::string(700, static_cast<char>(kWipePatterns[(i - 1) % 3].byte))) << i;
  EXPECT_EQ(lengths, std::vector<uint64_t>(10, 700));
  EXPECT_FALSE(dir.exists("SECRET.TXT"));
  // After deletion the data still holds the byte of the ninth pattern.
  EXPECT_EQ(dir.read("WITNESS"), std::string(700, '\xF6'));
}

TEST_F(WipeTest, FilesOfSeveralBlocksAreOverwrittenToTheLastByte) {
  // 2 MiB and 700 bytes show as 2049K (2048 KiB and part of one more, rounded up).
  const std::size_t size = (std::size_t{2} << 20) + 700;  // two large blocks and a part
  dir.write("BIG.BIN", std::string(size, 'b'));
  ASSERT_EQ(::link(dir.host("BIG.BIN").c_str(), dir.host("WITNESS").c_str()), 0);
  backend.push_key('Y');
  EXPECT_EQ(wipe_with_confirmation(dir.dos("BIG.BIN").c_str()), 1);
  EXPECT_EQ(dir.read("WITNESS"), std::string(size, '\xF6'));
  EXPECT_EQ(last_window()[1], " On pass 1 of 3  Length: 2049K  Pattern: 10101010");
}

TEST_F(WipeTest, EachBlockWrittenIsToldWithThePatternsBytesSoFar) {
  const uint64_t size = (uint64_t{2} << 20) + 700;
  dir.write("BIG.BIN", std::string(size, 'b'));
  // This overload takes a file that is already open. Its delete callback unlinks the host name and
  // reports whether that worked. The step callback is empty, and the last callback receives byte
  // counts.
  dos::File file = dos::File::open_update_nofollow(dir.dos("BIG.BIN").c_str());
  std::vector<uint64_t> written;
  const WipeResult result = wipe_and_delete(
      file, [&](const dos::FileIdentity&) { return ::unlink(dir.host("BIG.BIN").c_str()) == 0; }, {},
      [&](uint64_t bytes) { written.push_back(bytes); });
  EXPECT_EQ(result, WipeResult::wiped);
  std::vector<uint64_t> expected;
  // Within each pattern the counts add up block by block: 1 MiB, 2 MiB, then the full size for the
  // final part block. They start again for each of the nine patterns.
  for (int pattern = 0; pattern < 9; ++pattern) expected.insert(expected.end(), {1u << 20, 2u << 20, size});
  EXPECT_EQ(written, expected);
}

TEST_F(WipeTest, LengthIsTakenIn64Bits) {
  dir.write("HUGE.BIN", "");
  // The test is skipped where a sparse file of 5 GiB and one byte cannot be made.
  if (::truncate(dir.host("HUGE.BIN").c_str(), (int64_t{5} << 30) + 1) != 0) GTEST_SKIP() << "no sparse file";
  // Stops at the first step: nine writes of 5 GiB are no unit test.
  uint64_t length = 0;
  // The exception thrown from the first step goes through wipe_and_delete. This stops the wipe
  // before any write, so the file is still there.
  struct Stop {};
  EXPECT_THROW(wipe_and_delete(dir.dos("HUGE.BIN").c_str(),
                               [&](const WipeStep& step) {
                                 length = step.length;
                                 throw Stop{};
                               }),
               Stop);
  EXPECT_EQ(length, (uint64_t{5} << 30) + 1);
  EXPECT_TRUE(dir.exists("HUGE.BIN"));
}

TEST_F(WipeTest, FilesThatCannotBeOpenedForUpdateAreReportedAndCountAsFailures) {
  dir.write("RO.TXT", "read only");
  std::filesystem::permissions(dir.host("RO.TXT"), std::filesystem::perms::owner_read);
  dir.write("TARGET.TXT", "pointed at");
  std::filesystem::create_symlink(dir.host("TARGET.TXT"), dir.host("LINK.TXT"));
  std::filesystem::create_directory(dir.host("SUB"));
  // A read-only file, a name that was never there, a symbolic link and a directory are all
  // refused. Each beeps once, shows "No such file" and its name on row 1, and returns 0, while the
  // link's target is left untouched.
  for (const char* name : {"RO.TXT", "VANISHED.TXT", "LINK.TXT", "SUB"}) {
    backend.push_key('y');
    EXPECT_EQ(wipe_with_confirmation(dir.dos(name).c_str()), 0) << name;
    std::vector<std::string> expected{"", "No such file " + dir.dos(name)};
    expected.resize(15);
    EXPECT_EQ(last_window(), expected) << name;
  }
  EXPECT_EQ(beeps(), 4);
  EXPECT_EQ(dir.read("RO.TXT"), "read only");
  EXPECT_EQ(dir.read("TARGET.TXT"), "pointed at");
  EXPECT_TRUE(dir.exists("LINK.TXT"));
  EXPECT_TRUE(dir.exists("SUB"));
}

TEST_F(WipeTest, AFileNotOverwrittenInFullIsKeptAndReported) {
  // Writes past the file-size limit fail (EFBIG) even inside the file.
  dir.write("LIMIT.BIN", std::string(8192, 'l'));
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process. The old handler is put back once the limit's scope has closed.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  int16_t result = 0;
  {
    // The limit holds only inside this block.
    const testsupport::FileSizeLimit limit(4096);
    backend.push_key('y');
    result = wipe_with_confirmation(dir.dos("LIMIT.BIN").c_str());
  }
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(result, 0);
  // Kept, so it can be wiped again: deleted, its last 4096 bytes would stay
  // on the disk with no name left to reach them.
  EXPECT_EQ(dir.read("LIMIT.BIN"), std::string(4096, '\xF6') + std::string(4096, 'l'));
  const auto rows = last_window();
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(rows[12], "");
  // The error line goes on row 13 below a blank row, and it brings the one beep.
  EXPECT_EQ(rows[13], " Error occured!  Operation not successfuly completed!");
  EXPECT_EQ(beeps(), 1);
}

TEST_F(WipeTest, OnlyTheDataOfASparseFileIsWrittenAndItsHolesStayHoles) {
  // Data, a hole of 1 MiB, data: the hole is neither read nor filled.
  constexpr off_t kHole = 1 << 20;
  dir.write("SPARSE.BIN", std::string(4096, 'a'));
  {
    // Writing 20 bytes at 4096 + 1 MiB leaves a hole between the two runs of data.
    const int fd = ::open(dir.host("SPARSE.BIN").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "secret-past-the-hole", 20, 4096 + kHole), 20);
    ::close(fd);
  }
  ASSERT_EQ(::link(dir.host("SPARSE.BIN").c_str(), dir.host("WITNESS").c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(dir.host("WITNESS").c_str(), &before), 0);
  // If the blocks in use already cover the hole's size, the file system has filled the hole, and
  // the test is skipped.
  if (before.st_blocks * 512 >= kHole) GTEST_SKIP() << "the file system here keeps no holes";

  EXPECT_EQ(wipe_and_delete(dir.dos("SPARSE.BIN").c_str()), WipeResult::wiped);
  EXPECT_FALSE(dir.exists("SPARSE.BIN"));
  const std::string after = dir.read("WITNESS");
  ASSERT_EQ(after.size(), static_cast<std::size_t>(4096 + kHole + 20));
  EXPECT_EQ(after.substr(0, 4096), std::string(4096, '\xF6'));
  // The hole still reads as zeros.
  EXPECT_EQ(after.substr(4096, kHole), std::string(kHole, '\0'));
  EXPECT_EQ(after.substr(4096 + kHole), std::string(20, '\xF6'));
  struct stat wiped {};
  ASSERT_EQ(::stat(dir.host("WITNESS").c_str(), &wiped), 0);
  // An unchanged block count shows that nothing was allocated inside the hole.
  EXPECT_EQ(wiped.st_blocks, before.st_blocks);
}

// The name the wipe was asked for is resolved once: a file that takes the
// name over while the wipe runs is neither overwritten nor deleted.
TEST_F(WipeTest, ANameTakenOverDuringTheWipeLeavesTheNewcomerAlone) {
  // This file is reached through the alias LO91FD~1.TXT, and WITNESS keeps its data visible.
  dir.write("longname_b.txt", std::string(5000, 'b'));
  ASSERT_EQ(::link(dir.host("longname_b.txt").c_str(), dir.host("WITNESS").c_str()), 0);
  bool created = false;
  // A file created beside it would be the first in name order.
  const WipeResult result = wipe_and_delete(dir.dos("LO91FD~1.TXT").c_str(), [&](const WipeStep&) {
    // At the first step, a new file is made whose name would sort ahead and take that alias. The
    // wipe still finishes on the file it first found.
    if (!std::exchange(created, true)) dir.write("longname_a.txt", "newcomer");
  });
  EXPECT_EQ(result, WipeResult::wiped);
  EXPECT_FALSE(dir.exists("longname_b.txt"));
  EXPECT_EQ(dir.read("WITNESS"), std::string(5000, '\xF6'));
  EXPECT_EQ(dir.read("longname_a.txt"), "newcomer");

  // Another file renamed over the name before the deletion: it stays.
  dir.write("VICTIM.TXT", "victim");
  // At the end of the last pass, another file is renamed over VICTIM.TXT. The delete then fails
  // and the newcomer keeps its content.
  const WipeResult replaced = wipe_and_delete(dir.dos("VICTIM.TXT").c_str(), [&](const WipeStep& step) {
    if (step.kind != WipeStep::pass_ends || step.pass != kWipePasses) return;
    dir.write("OTHER.TXT", "other");
    std::filesystem::rename(dir.host("OTHER.TXT"), dir.host("VICTIM.TXT"));
  });
  EXPECT_EQ(replaced, WipeResult::delete_failed);
  EXPECT_EQ(dir.read("VICTIM.TXT"), "other");
}

}  // namespace
