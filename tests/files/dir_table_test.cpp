// The directory scan on real files, the texts of dates and sizes, the six
// orders and the search pattern.
#include "files/dir_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "platform/pc/fixed_text.h"
#include "state/file_texts.h"

namespace {

using filestest::FilesTest;

// One row of the table as the tests compare it: name, date text and size in KiB. The defaulted ==
// lets EXPECT_EQ compare whole tables at once.
struct Listed {
  std::string name, date;
  uint32_t size_k;
  bool operator==(const Listed&) const = default;
};

// Copies the first dir_table.count entries, so it shows whatever the latest dir_scan left in the
// table.
std::vector<Listed> table() {
  std::vector<Listed> out;
  for (int i = 0; i < dir_table.count; ++i)
    out.push_back({dir_table.entries[i].name, dir_table.entries[i].date_text, dir_table.entries[i].size_k});
  return out;
}

// gtest calls this to print a Listed in a failure message, as "NAME date sizeK".
void PrintTo(const Listed& l, std::ostream* os) { *os << l.name << " " << l.date << " " << l.size_k << "K"; }

// Sizes round up to whole KiB: 1025 bytes are one KiB and one byte, so 2. 5 GiB (5 << 30 bytes) is
// 5 << 20 KiB. UINT64_MAX would need more than 32 bits of KiB, so it is held at UINT32_MAX.
TEST(DirTableTexts, SizesInKiBAreRoundedUpAndCappedAt32Bits) {
  const std::pair<uint64_t, uint32_t> cases[] = {
      {0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {uint64_t{5} << 30, 5u << 20}, {UINT64_MAX, UINT32_MAX},
  };
  for (auto [bytes, k] : cases) EXPECT_EQ(size_in_k(bytes), k) << bytes;
}

// The column is six characters plus a NUL, right-aligned. Up to 99999 it stays in K. Larger values
// move to M or G and round up: 100000 / 1024 = 97.66 shows as 98M, 1000000 / 1024 = 976.6 as 977M,
// and UINT32_MAX / 1048576 = 4095.99 as 4096G.
TEST(DirTableTexts, SizeColumnKeepsSixCharactersInLargerUnits) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "    0K"},       {99999, "99999K"},     {100000, "   98M"},
      {1000000, "  977M"}, {102399999, "   98G"}, {UINT32_MAX, " 4096G"},
  };
  for (auto [k, text] : cases) {
    char column[7];
    format_size_column(k, column);
    EXPECT_STREQ(column, text) << k;
  }
}

TEST(DirTableTexts, DateWordsBecomeMonthDayAndTwoDigitYear) {
  // Packs a date word with years since 1980 from bit 9, the month from bit 5 and the day in the
  // low five bits. For example, 1989-03-05 gives 9 << 9 | 3 << 5 | 5 = 4709. 2107 is 127 years on,
  // the largest seven-bit count, and shows as 07.
  auto word = [](int year, int month, int day) { return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day); };
  const std::pair<uint16_t, const char*> cases[] = {
      {word(1989, 3, 5), "03/05/89"},
      {word(1991, 11, 12), "11/12/91"},
      {word(2000, 1, 1), "01/01/00"},
      {word(2107, 12, 31), "12/31/07"},
      {0, "00/00/80"},
  };
  for (auto [date, text] : cases) {
    char out[9];
    format_date_text(date, out);
    EXPECT_STREQ(out, text) << std::hex << date;
  }
}

// Names compare byte by byte, and a prefix sorts first. Dates compare on their two-digit year
// before month and day, so year 00 sorts before 99. Sizes compare as unsigned numbers, and equal
// sizes give 0.
TEST(DirTableOrders, CompareNamesBytewiseDatesByTwoDigitYearAndSizesUnsigned) {
  DirEntry a{}, b{};
  copy_text(a.name, "AB");
  copy_text(b.name, "ABC");
  EXPECT_LT(cmp_name_up(a, b), 0);  // a prefix first
  EXPECT_GT(cmp_name_down(a, b), 0);
  copy_text(a.date_text, "01/01/00");
  copy_text(b.date_text, "12/31/99");
  EXPECT_LT(cmp_date_up(a, b), 0);  // 2000 before 1999
  EXPECT_GT(cmp_date_down(a, b), 0);
  copy_text(b.date_text, "02/01/00");
  EXPECT_LT(cmp_date_up(a, b), 0);
  a.size_k = 0x80000000u;  // would be negative as a signed number
  b.size_k = 1;
  EXPECT_GT(cmp_size_up(a, b), 0);
  EXPECT_LT(cmp_size_down(a, b), 0);
  b.size_k = a.size_k;
  EXPECT_EQ(cmp_size_up(a, b), 0);
}

class DirScanTest : public FilesTest {};

// Seven of the entries are listed. The hidden file and both directories are left out, whatever
// their permissions. Names are upper-cased or replaced by an alias, and 3000 bytes round up to 3K.
// K2.DAT, dated 1970, shows the earliest DOS date 01/01/80.
TEST_F(DirScanTest, ListsNamesDatesAndSizesOfRealFilesSortedByName) {
  dir.write("ZERO.BIN", "");
  dir.write("one.txt", "x");
  dir.write("K1.DAT", std::string(1024, 'k'));
  dir.write("K2.DAT", std::string(1025, 'k'));
  dir.write("a long name.text", "abc");  // no 8.3 name: listed under its alias
  dir.write("ODD+NAME.TXT", "abc");      // '+' is not a DOS name character
  dir.write(".hidden", "secret");
  std::filesystem::create_directory(dir.host("SUBDIR"));
  std::filesystem::create_directory(dir.host("LOCKED"));
  // A directory with no permissions at all must not disturb the scan.
  std::filesystem::permissions(dir.host("LOCKED"), std::filesystem::perms::none);
  dir.write("RO.TXT", std::string(3000, 'r'));
  // A file the owner may only read is still listed like any other.
  std::filesystem::permissions(dir.host("RO.TXT"), std::filesystem::perms::owner_read);
  dir.set_date("ZERO.BIN", 1989, 3, 5);
  dir.set_date("one.txt", 1991, 11, 12);
  dir.set_date("K1.DAT", 2000, 1, 1);
  dir.set_date("K2.DAT", 1970, 6, 1);  // before DOS's first date
  dir.set_date("a long name.text", 1999, 12, 31);
  dir.set_date("ODD+NAME.TXT", 2024, 2, 29);
  dir.set_date("RO.TXT", 2010, 10, 10);

  build_search_pattern();
  // The pattern is the working directory followed by "\*.*".
  EXPECT_EQ(std::string(search_pattern), dir.dos() + "\\*.*");
  ASSERT_EQ(dir_scan(search_pattern), 7);
  const std::vector<Listed> expected = {
      {"AL361E~1.TEX", "12/31/99", 1}, {"K1.DAT", "01/01/00", 1},  {"K2.DAT", "01/01/80", 2},
      {"OD5D9C~1.TXT", "02/29/24", 1}, {"ONE.TXT", "11/12/91", 1}, {"RO.TXT", "10/10/10", 3},
      {"ZERO.BIN", "03/05/89", 0},
  };
  EXPECT_EQ(table(), expected);
}

// 5 GiB and one byte round up to (5 << 20) + 1 KiB, which is more than a 32-bit byte count could
// give. The test is skipped where a sparse file of that size cannot be made.
TEST_F(DirScanTest, FilesOf4GiBAndMoreShowTheirTrueSize) {
  dir.write("BIG.BIN", "");
  if (::truncate(dir.host("BIG.BIN").c_str(), (int64_t{5} << 30) + 1) != 0) GTEST_SKIP() << "no sparse file";
  build_search_pattern();
  ASSERT_EQ(dir_scan(search_pattern), 1);
  EXPECT_EQ(dir_table.entries[0].size_k, (5u << 20) + 1);
}

TEST_F(DirScanTest, KeepsTheFirst500FilesDosReturnsSortedByName) {
  // The files are created from F0599 down to F0000, so the order of creation is the reverse of
  // name order.
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", 599 - i);
    dir.write(name, "");
  }
  build_search_pattern();
  ASSERT_EQ(dir_scan(search_pattern), 500);
  EXPECT_EQ(dir_files_found, 600);  // the rest are counted, for the listing to tell
  // DOS hands them out in host-name order here, so the first 500 are F0000 to F0499.
  for (int i = 0; i < 500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    ASSERT_STREQ(dir_table.entries[i].name, name) << i;
  }
  // A second scan of the same directory starts over rather than going on.
  ASSERT_EQ(dir_scan(search_pattern), 500);
  EXPECT_STREQ(dir_table.entries[0].name, "F0000.TXT");
  EXPECT_EQ(dir_files_found, 600);
  // The host directory is the lower-case sub and is reached by its DOS name SUB.
  dir.write("sub/ONE.TXT", "");
  copy_text(work_dir, dir.dos("SUB").c_str());
  build_search_pattern();
  ASSERT_EQ(dir_scan(search_pattern), 1);
  EXPECT_EQ(dir_files_found, 1);
}

TEST_F(DirScanTest, NothingToListGivesZero) {
  std::filesystem::create_directory(dir.host("SUB"));
  dir.write(".profile", "hidden");
  build_search_pattern();
  EXPECT_EQ(dir_scan(search_pattern), 0);                      // only a subdirectory and a hidden file
  EXPECT_EQ(dir_scan((dir.dos("SUB") + "\\*.*").c_str()), 0);  // empty
  // A null pattern is answered with 0.
  EXPECT_EQ(dir_scan(nullptr), 0);
}

// A trailing backslash, ".", and "SUB\.." all lead back to the scratch directory and its one file.
// Missing directories, another drive, malformed names, a 45-character component and a file used as
// a directory all give 0.
TEST_F(DirScanTest, OddWorkingDirectoriesGiveAListingOrNothingNeverACrash) {
  dir.write("A.TXT", "a");
  const std::string long_missing = dir.dos() + "\\" + std::string(45, 'X');
  const std::pair<std::string, int> cases[] = {
      {dir.dos() + "\\", 1},
      {dir.dos() + "\\.", 1},
      {dir.dos() + "\\SUB\\..", 1},
      {dir.dos() + "\\NOSUCH", 0},
      {"C:\\NOSUCH\\DIR", 0},
      {"D:\\", 0},
      {"C:::", 0},
      {"\\\\\\\\", 0},
      {"...", 0},
      {dir.dos() + ":X", 0},
      {long_missing, 0},
      {dir.dos() + "\\A.TXT", 0},
  };
  // SUB is made only after the table is built but before the loop, so "SUB\.." can resolve.
  std::filesystem::create_directory(dir.host("SUB"));
  for (const auto& [typed, count] : cases) {
    copy_text(work_dir, typed.c_str());
    build_search_pattern();
    EXPECT_EQ(dir_scan(search_pattern), count) << typed << " -> " << search_pattern;
  }
}

TEST_F(DirScanTest, EmptyWorkingDirectoryBecomesTheCurrentOne) {
  const auto saved = std::filesystem::current_path();
  // The process's current directory is switched to the scratch directory only around
  // build_search_pattern. It is put back before any check runs.
  std::filesystem::current_path(dir.host());
  work_dir[0] = '\0';
  build_search_pattern();
  std::filesystem::current_path(saved);
  EXPECT_EQ(std::string(work_dir), dir.dos());
  EXPECT_EQ(std::string(search_pattern), dir.dos() + "\\*.*");

  // A root such as "C:\" and a bare drive such as "A:" get no extra backslash. Other directories
  // get exactly one.
  const std::pair<const char*, const char*> joins[] = {{"C:\\", "C:\\*.*"},
                                                       {"A:", "A:*.*"},
                                                       {"C:\\DATA", "C:\\DATA\\*.*"}};
  for (auto [typed, pattern] : joins) {
    copy_text(work_dir, typed);
    build_search_pattern();
    EXPECT_STREQ(search_pattern, pattern);
  }
}

}  // namespace
