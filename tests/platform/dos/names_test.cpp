// 8.3 names, aliases and wildcard patterns, without touching the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos_find.h"
#include "platform/dos/dos_names.h"

namespace {

TEST(DosNames, ShortNameRules) {
  struct Case {
    const char* name;
    bool fits;
  };
  // clang-format off
  const Case cases[] = {
      {"README.TXT", true},   {"readme.txt", true},  {"A", true},          {"ABCDEFGH.ABC", true},
      {"$~!#{}.@^_", true},   {"ABCDEFGHI", false},  {"A.ABCD", false},    {"A.B.C", false},
      {".PROFILE", false},    {"A B.TXT", false},    {"FOO.", false},      {"\xC3\x84" "BC.TXT", false},
      {"A+B.TXT", false},     {"", false},           {"A\\B", false},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(dos::is_short_name(c.name), c.fits) << c.name;
}

TEST(DosNames, AliasKeepsSixValidCharactersAndThreeOfTheExtension) {
  struct Case {
    const char* host;
    unsigned number;
    const char* alias;
  };
  // clang-format off
  const Case cases[] = {
      {"longname.text", 1, "LONGNA~1.TEX"},
      {"archive.tar.gz", 1, "ARCHIV~1.GZ"},   // only the last dot starts the extension
      {"My File.txt", 2, "MYFILE~2.TXT"},     // blanks are dropped
      {".bashrc", 1, "BASHRC~1"},             // leading dots are no extension
      {"longname.text", 10, "LONGN~10.TEX"},  // a longer number leaves less base
      {"\xC3\x84\xC3\x96.txt", 1, "_~1.TXT"}, // nothing usable in the base
      {"notes.t x t", 3, "NOTES~3.TXT"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const std::string alias = dos::make_alias(c.host, c.number);
    EXPECT_EQ(alias, c.alias) << c.host;
    EXPECT_TRUE(dos::is_short_name(alias)) << alias;
  }
}

std::string dos_name(const std::vector<dos::NameEntry>& entries, const std::string& host) {
  for (const auto& e : entries)
    if (e.host == host) return e.dos;
  return "(missing)";
}

TEST(DosNames, MappingIsUniqueStableAndAvoidsReal83Names) {
  const std::vector<std::string> hosts = {"readme.txt",   "README.TXT", "longname1.txt", "longname2.txt",
                                          "LONGNA~1.TXT", "b",          "Sub Dir"};
  auto shuffled = hosts;
  std::reverse(shuffled.begin(), shuffled.end());
  for (const auto& input : {hosts, shuffled}) {
    const auto entries = dos::map_names(input);
    EXPECT_EQ(dos_name(entries, "README.TXT"), "README.TXT");
    EXPECT_EQ(dos_name(entries, "readme.txt"), "README~1.TXT");  // case twin, later in byte order
    EXPECT_EQ(dos_name(entries, "LONGNA~1.TXT"), "LONGNA~1.TXT");
    EXPECT_EQ(dos_name(entries, "longname1.txt"), "LONGNA~2.TXT");
    EXPECT_EQ(dos_name(entries, "longname2.txt"), "LONGNA~3.TXT");
    EXPECT_EQ(dos_name(entries, "b"), "B");
    EXPECT_EQ(dos_name(entries, "Sub Dir"), "SUBDIR~1");
  }
}

TEST(DosNames, ManySimilarLongNamesStayDistinctAndFit83) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 1200; ++i) hosts.push_back("longname-" + std::to_string(i) + ".text");
  hosts.push_back("LONGN~10.TEX");  // a real name right where the two-digit aliases begin
  const auto entries = dos::map_names(hosts);
  std::set<std::string> seen;
  for (const auto& e : entries) {
    EXPECT_TRUE(dos::is_short_name(e.dos)) << e.host << " -> " << e.dos;
    EXPECT_TRUE(seen.insert(e.dos).second) << "duplicate " << e.dos;
  }
  EXPECT_EQ(seen.size(), hosts.size());
  EXPECT_EQ(dos_name(entries, "LONGN~10.TEX"), "LONGN~10.TEX");
}

// A name keeps the DOS name it was first given while it is there, and an
// alias once given never goes to another name: a listing's LONGNA~1.TXT
// cannot move to a file created later that sorts before it.
TEST(DosNames, GivenNamesStayWithTheirFilesAcrossMappings) {
  dos::GivenNames given;
  struct Step {
    std::vector<std::string> hosts;
    std::vector<std::pair<std::string, std::string>> expected;  // host -> DOS name
  };
  // clang-format off
  const Step steps[] = {
      {{"longname_b.txt", "readme.txt"}, {{"longname_b.txt", "LONGNA~1.TXT"}, {"readme.txt", "README.TXT"}}},
      // Newcomers that sort first: a long name and a case twin.
      {{"longname_a.txt", "longname_b.txt", "README.TXT", "readme.txt"},
       {{"longname_a.txt", "LONGNA~2.TXT"}, {"longname_b.txt", "LONGNA~1.TXT"},
        {"README.TXT", "README~1.TXT"}, {"readme.txt", "README.TXT"}}},
      // longname_b gone: its alias goes to nobody else, not even a new name.
      {{"longname_a.txt", "longname_c.txt"}, {{"longname_a.txt", "LONGNA~2.TXT"}, {"longname_c.txt", "LONGNA~3.TXT"}}},
      // A real 8.3 name is its own, whatever alias of that spelling was given.
      {{"LONGNA~1.TXT", "longname_a.txt"}, {{"LONGNA~1.TXT", "LONGNA~1.TXT"}, {"longname_a.txt", "LONGNA~2.TXT"}}},
  };
  // clang-format on
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto entries = dos::map_names(steps[i].hosts, given);
    for (const auto& [host, wanted] : steps[i].expected) EXPECT_EQ(dos_name(entries, host), wanted) << i << " " << host;
  }
  // Without a record, the same names map afresh.
  EXPECT_EQ(dos_name(dos::map_names({"longname_a.txt", "longname_b.txt"}), "longname_a.txt"), "LONGNA~1.TXT");
}

TEST(DosNames, ComponentMatchesExactThenDosNameThenAnyCase) {
  const auto entries = dos::map_names({"README.TXT", "readme.txt", "longname.text", "report"});
  struct Case {
    const char* component;
    const char* host;  // nullptr: no match
  };
  // clang-format off
  const Case cases[] = {
      {"readme.txt", "readme.txt"},     {"README.TXT", "README.TXT"},       {"Readme.Txt", "README.TXT"},
      {"README~1.TXT", "readme.txt"},   {"longna~1.tex", "longname.text"},  {"LONGNAME.TEXT", "longname.text"},
      {"REPORT.", "report"},            {"README", nullptr},                {"LONGNA~2.TEX", nullptr},
  };
  // clang-format on
  for (const auto& c : cases) {
    const dos::NameEntry* found = dos::match_component(entries, c.component);
    if (c.host == nullptr) {
      EXPECT_EQ(found, nullptr) << c.component;
    } else {
      ASSERT_NE(found, nullptr) << c.component;
      EXPECT_EQ(found->host, c.host) << c.component;
    }
  }
}

TEST(DosFind, WildcardsFollowDosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // clang-format off
  const Case cases[] = {
      {"*.*", "README.TXT", true},    {"*.*", "README", true},          {"*.TXT", "README.TXT", true},
      {"*.TXT", "README.DOC", false}, {"*.txt", "README.TXT", true},    {"A?C.*", "ABC.X", true},
      {"A?C.*", "AC.X", false},       {"A?.*", "A.TXT", true},          {"*", "README", true},
      {"*", "README.TXT", false},     {"R*ME.TXT", "RXYZ.TXT", true},   {"*.T*", "A.TXT", true},
      {"????????.???", "A", true},    {"README.TXT", "README.TX", false}, {"A.B.C", "A", false},
      {"LONGNAME1.TXT", "LONGNAME.TXT", true},  // DOS drops what does not fit the field
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(dos::matches_pattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

std::time_t local_time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

TEST(DosFind, StampPacksLocalDateAndTimeAndClampsTheYears) {
  struct Case {
    int year, month, day, hour, minute, second;
    unsigned date, time;
  };
  // clang-format off
  const Case cases[] = {
      {1989, 3, 5, 13, 45, 31, (9u << 9) | (3u << 5) | 5u, (13u << 11) | (45u << 5) | 15u},
      {1991, 11, 12, 23, 59, 59, (11u << 9) | (11u << 5) | 12u, (23u << 11) | (59u << 5) | 29u},
      {2000, 1, 1, 12, 0, 0, (20u << 9) | (1u << 5) | 1u, 12u << 11},
      {1980, 1, 1, 12, 0, 2, (1u << 5) | 1u, (12u << 11) | 1u},
      {1975, 6, 15, 12, 0, 0, (1u << 5) | 1u, 0u},                                        // before 1980
      {2150, 6, 15, 12, 0, 0, (127u << 9) | (12u << 5) | 31u, (23u << 11) | (59u << 5) | 29u},  // after 2107
  };
  // clang-format on
  for (const auto& c : cases) {
    const dos::DosStamp stamp = dos::dos_stamp(local_time(c.year, c.month, c.day, c.hour, c.minute, c.second));
    EXPECT_EQ(stamp.date, c.date) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(stamp.time, c.time) << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
