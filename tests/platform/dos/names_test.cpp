// 8.3 names, aliases and wildcard patterns, without touching the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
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

// The values are fixed: a path saved with an alias in it must find the same
// file in every later run, so a change of the rule shows here.
TEST(DosNames, AliasIsTwoCharactersTheNamesHashAndANumber) {
  struct Case {
    const char* host;
    unsigned number;
    const char* alias;
  };
  // clang-format off
  const Case cases[] = {
      {"longname.text", 1, "LO8BB4~1.TEX"},
      {"archive.tar.gz", 1, "ARB129~1.GZ"},         // only the last dot starts the extension
      {"My File.txt", 1, "MY7F65~1.TXT"},
      {"my report final.txt", 1, "MY3EC1~1.TXT"},
      {"my report aaa.txt", 1, "MYAFC7~1.TXT"},     // same start, another hash
      {".bashrc", 1, "BA68CA~1"},                   // leading dots are no extension
      {"notes.t x t", 3, "NOB87C~3.TXT"},           // blanks are dropped
      {"longname.text", 10, "L8BB4~10.TEX"},        // a longer number leaves less base
      {"longname.text", 100, "8BB4~100.TEX"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 1, "47FC~1.TXT"},  // nothing usable in the base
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

TEST(DosNames, MappingIsUniqueAndAvoidsReal83Names) {
  const std::string taken = dos::make_alias("longname1.txt", 1);  // a real 8.3 name spelt like an alias
  const std::vector<std::string> hosts = {"readme.txt", "README.TXT", "longname1.txt", "longname2.txt",
                                          taken,        "b",          "Sub Dir"};
  auto shuffled = hosts;
  std::reverse(shuffled.begin(), shuffled.end());
  for (const auto& input : {hosts, shuffled}) {
    const auto entries = dos::map_names(input);
    EXPECT_EQ(dos_name(entries, "README.TXT"), "README.TXT");
    EXPECT_EQ(dos_name(entries, "readme.txt"), dos::make_alias("readme.txt", 1));  // case twin, later in byte order
    EXPECT_EQ(dos_name(entries, taken), taken);
    EXPECT_EQ(dos_name(entries, "longname1.txt"), dos::make_alias("longname1.txt", 2));
    EXPECT_EQ(dos_name(entries, "longname2.txt"), dos::make_alias("longname2.txt", 1));
    EXPECT_EQ(dos_name(entries, "b"), "B");
    EXPECT_EQ(dos_name(entries, "Sub Dir"), dos::make_alias("Sub Dir", 1));
  }
}

// What other files a directory holds, in any number and order, never changes
// a name's alias: each directory below is a different selection of the same
// names, and every name keeps one DOS name across all of them.
TEST(DosNames, AliasDoesNotDependOnTheOtherNames) {
  const std::vector<std::string> all = {"my report final.txt", "my report aaa.txt",          "my report zzz.txt",
                                        "MAINTAINERS-a.md",    "MAINTAINERS-b.md",           "maintainers-c.md",
                                        "Long Data.text",      "\xC3\xA9t\xC3\xA9 notes.txt"};
  std::map<std::string, std::string> first_seen;
  for (unsigned mask = 1; mask < (1U << all.size()); mask += 7) {
    std::vector<std::string> hosts;
    for (std::size_t i = 0; i < all.size(); ++i)
      if ((mask >> i) & 1U) hosts.push_back(all[i]);
    for (const auto& entry : dos::map_names(hosts)) {
      const auto [it, fresh] = first_seen.emplace(entry.host, entry.dos);
      EXPECT_EQ(entry.dos, it->second) << entry.host << " in selection " << mask;
    }
  }
  EXPECT_EQ(first_seen.size(), all.size());
}

// Two names whose hashes meet: the first in byte order has the alias, the
// other the next number, whatever else is there.
TEST(DosNames, NamesSharingAHashAreNumberedInByteOrder) {
  ASSERT_EQ(dos::name_hash("name-40.text"), dos::name_hash("name-59.text"));
  for (const auto& hosts : {std::vector<std::string>{"name-59.text", "name-40.text"},
                            std::vector<std::string>{"name-59.text", "name-300.text", "name-40.text", "a"}}) {
    const auto entries = dos::map_names(hosts);
    EXPECT_EQ(dos_name(entries, "name-40.text"), "NAD239~1.TEX");
    EXPECT_EQ(dos_name(entries, "name-59.text"), "NAD239~2.TEX");
  }
  EXPECT_EQ(dos_name(dos::map_names({"name-59.text"}), "name-59.text"), "NAD239~1.TEX");
}

TEST(DosNames, ManySimilarLongNamesStayDistinctAndFit83) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 5000; ++i) hosts.push_back("longname-" + std::to_string(i) + ".text");
  hosts.push_back(dos::make_alias("longname-7.text", 1));  // a real name right where an alias would be
  const auto entries = dos::map_names(hosts);
  std::set<std::string> seen;
  for (const auto& e : entries) {
    EXPECT_TRUE(dos::is_short_name(e.dos)) << e.host << " -> " << e.dos;
    EXPECT_TRUE(seen.insert(e.dos).second) << "duplicate " << e.dos;
  }
  EXPECT_EQ(seen.size(), hosts.size());
  EXPECT_EQ(dos_name(entries, "longname-7.text"), dos::make_alias("longname-7.text", 2));
}

// Within a run a name keeps the DOS name it was first given while it is
// there, and an alias once given never goes to another name, even when the
// names around it change.
TEST(DosNames, GivenNamesStayWithTheirFilesAcrossMappings) {
  dos::GivenNames given;
  const std::string alias_a = dos::make_alias("longname_a.txt", 1);
  const std::string alias_b = dos::make_alias("longname_b.txt", 1);
  struct Step {
    std::vector<std::string> hosts;
    std::vector<std::pair<std::string, std::string>> expected;  // host -> DOS name
  };
  const Step steps[] = {
      {{"longname_b.txt", "readme.txt"}, {{"longname_b.txt", alias_b}, {"readme.txt", "README.TXT"}}},
      // Newcomers that sort first: a long name and a case twin.
      {{"longname_a.txt", "longname_b.txt", "README.TXT", "readme.txt"},
       {{"longname_a.txt", alias_a},
        {"longname_b.txt", alias_b},
        {"README.TXT", dos::make_alias("README.TXT", 1)},
        {"readme.txt", "README.TXT"}}},
      // A real 8.3 name spelt like a given alias is its own; the name that
      // had the alias keeps it while it is there.
      {{alias_b, "longname_b.txt"}, {{alias_b, dos::make_alias(alias_b, 1)}, {"longname_b.txt", alias_b}}},
      // longname_b gone and back: its alias went to nobody else meanwhile.
      {{"longname_a.txt"}, {{"longname_a.txt", alias_a}}},
      {{"longname_b.txt"}, {{"longname_b.txt", alias_b}}},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto entries = dos::map_names(steps[i].hosts, given);
    for (const auto& [host, wanted] : steps[i].expected) EXPECT_EQ(dos_name(entries, host), wanted) << i << " " << host;
  }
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
      {"re5d2c~1.txt", "readme.txt"},   {"lo8bb4~1.tex", "longname.text"},  {"LONGNAME.TEXT", "longname.text"},
      {"REPORT.", "report"},            {"README", nullptr},                {"LO8BB4~2.TEX", nullptr},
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
