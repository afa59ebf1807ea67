// Find First / Find Next over real scratch directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_find.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;

struct Found {
  uint8_t attribute;
  uint16_t time, date;
  uint32_t size;
};

// Reads the name as a C string from kAreaName, so it relies on a NUL inside the area; a search
// pads the field with zeros, as the padded-name test checks.
std::string name_of(const dos::TransferArea& area) {
  return reinterpret_cast<const char*>(area.bytes + dos::kAreaName);
}

Found fields_of(const dos::TransferArea& area) {
  const uint8_t* b = area.bytes;
  // Time comes from bytes 22–23, date from 24–25 and size from 26–29, each assembled low byte
  // first, in the same order as Found's fields.
  return {b[dos::kAreaAttribute], static_cast<uint16_t>(b[22] | b[23] << 8), static_cast<uint16_t>(b[24] | b[25] << 8),
          static_cast<uint32_t>(b[26]) | static_cast<uint32_t>(b[27]) << 8 | static_cast<uint32_t>(b[28]) << 16 |
              static_cast<uint32_t>(b[29]) << 24};
}

// Every entry a search lists, name to attribute.
std::map<std::string, int> list(const std::string& pattern, uint16_t mask = 0) {
  std::map<std::string, int> names;
  dos::TransferArea area{};
  // find_first fills the area with the first match and returns whether there was one; each
  // find_next overwrites the same area with the next match until it returns false.
  for (bool more = dos::find_first(pattern.c_str(), mask, area); more; more = dos::find_next(area)) {
    // emplace returns false in .second when the name is already in the map, so a search that
    // reports one entry twice fails here instead of being merged away.
    EXPECT_TRUE(names.emplace(name_of(area), area.bytes[dos::kAreaAttribute]).second)
        << "listed twice: " << name_of(area);
  }
  return names;
}

class DosFindDir : public DosDir {
 protected:
  // The entries are ones a search must treat differently: names in both cases, a long name that
  // needs an alias, a dot-file, a subdirectory, a FIFO, a symlink to a file and a dangling
  // symlink.
  void SetUp() override {
    DosDir::SetUp();
    write("b.txt", "bb");
    write("A.TXT", "a");
    write("Long Name.text", "long");
    write("README", "r");
    write(".hidden", "h");
    make_dir("sub");
    write("sub/inner.doc", "i");
    ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("b.txt", host("alink").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", host("dangle").c_str()), 0);
  }
};

TEST_F(DosFindDir, MaskZeroListsRegularFilesOnly) {
  using Listing = std::map<std::string, int>;
  // With mask 0 only regular files appear. ALINK is listed because its target is a regular file.
  // The directory, FIFO, dangling link and dot-file are left out, and names come back in upper
  // case.
  EXPECT_EQ(list(dos("*.*")), (Listing{{"A.TXT", 0}, {"ALINK", 0}, {"B.TXT", 0}, {"LO0162~1.TEX", 0}, {"README", 0}}));
  EXPECT_EQ(list(dos("*.TXT")), (Listing{{"A.TXT", 0}, {"B.TXT", 0}}));
  EXPECT_EQ(list(dos("?.*")), (Listing{{"A.TXT", 0}, {"B.TXT", 0}}));
  // A pattern with no dot matches only names without an extension, so A.TXT is not listed.
  EXPECT_EQ(list(dos("*")), (Listing{{"ALINK", 0}, {"README", 0}}));
  EXPECT_EQ(list(dos("lo*.t*")), (Listing{{"LO0162~1.TEX", 0}}));  // patterns match the alias
  EXPECT_EQ(list(dos("SUB\\*.*")), (Listing{{"INNER.DOC", 0}}));

  // kAttrDirectory brings in SUB but not the dot-file, and kAttrHidden does the reverse. Each bit
  // admits only its own kind, and the dot-file is reported with kAttrHidden.
  const auto with_dirs = list(dos("*.*"), dos::kAttrDirectory);
  EXPECT_EQ(with_dirs.at("SUB"), dos::kAttrDirectory);
  EXPECT_EQ(with_dirs.count("HIB6C2~1"), 0u);
  const auto with_hidden = list(dos("*.*"), dos::kAttrHidden);
  EXPECT_EQ(with_hidden.at("HIB6C2~1"), dos::kAttrHidden);
  EXPECT_EQ(with_hidden.count("SUB"), 0u);
  for (const auto& listing : {with_dirs, with_hidden}) {
    EXPECT_EQ(listing.count("PIPE"), 0u);
    EXPECT_EQ(listing.count("DANGLE"), 0u);
  }
}

TEST_F(DosFindDir, RelativePatternsUseTheCurrentDirectory) {
  enter("sub");
  EXPECT_EQ(list("*.*").count("INNER.DOC"), 1u);
  // From sub, ".." reaches the parent's two .TXT files. "C:" without a backslash means the current
  // directory on that drive.
  EXPECT_EQ(list("..\\*.TXT").size(), 2u);
  EXPECT_EQ(list("C:*.DOC").size(), 1u);
}

TEST_F(DosFindDir, NothingFoundIsFalse) {
  dos::TransferArea area{};
  // Each pattern fails for a different reason: no such extension, a missing directory, other
  // drives, a file used as a directory, a wildcard in a directory part, and an empty string.
  for (const std::string& pattern : {dos("*.XYZ"), dos("NOSUCH\\*.*"), std::string("A:*.*"), std::string("D:\\*.*"),
                                     dos("A.TXT\\*.*"), dos("S*\\*.*"), std::string("")}) {
    EXPECT_FALSE(dos::find_first(pattern.c_str(), 0, area)) << pattern;
    // After a failed find_first the area holds no live search, so find_next also fails.
    EXPECT_FALSE(dos::find_next(area)) << pattern;
  }
  EXPECT_FALSE(dos::find_first(nullptr, 0, area));
  dos::TransferArea never_used{};
  EXPECT_FALSE(dos::find_next(never_used));
}

TEST_F(DosDir, EntryCarriesDateTimeSizeAndPaddedName) {
  write("dated.bin", std::string(700, 'x'));
  write("old.bin", "");
  std::tm t{};
  t.tm_year = 1991 - 1900;
  // tm_mon counts from 0, so 10 is November. tm_isdst -1 lets mktime work out daylight saving.
  t.tm_mon = 10;
  t.tm_mday = 12;
  t.tm_hour = 10;
  t.tm_min = 20;
  t.tm_sec = 31;
  t.tm_isdst = -1;
  const timespec dated[2] = {{0, UTIME_OMIT}, {std::mktime(&t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("dated.bin").c_str(), dated, 0), 0);
  t.tm_year = 1975 - 1900;
  const timespec old[2] = {{0, UTIME_OMIT}, {std::mktime(&t), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, host("old.bin").c_str(), old, 0), 0);
  ASSERT_EQ(::chmod(host("old.bin").c_str(), 0444), 0);

  dos::TransferArea area;
  // Filling with 0xEE exposes any byte the search leaves unwritten, so the zero padding after the
  // name must really be written.
  std::memset(area.bytes, 0xEE, sizeof area.bytes);
  ASSERT_TRUE(dos::find_first(dos("DATED.*").c_str(), 0, area));
  Found f = fields_of(area);
  EXPECT_EQ(f.attribute, 0);
  // The date packs years since 1980, month and day: 1991 gives 11<<9, November 11<<5, and day 12.
  EXPECT_EQ(f.date, (11u << 9) | (11u << 5) | 12u);
  // The time packs hour, minute and seconds halved, so 31 seconds becomes 15.
  EXPECT_EQ(f.time, (10u << 11) | (20u << 5) | 15u);
  EXPECT_EQ(f.size, 700u);
  const std::array<uint8_t, 13> name = {'D', 'A', 'T', 'E', 'D', '.', 'B', 'I', 'N', 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(area.bytes + dos::kAreaName, name.data(), name.size()));
  EXPECT_FALSE(dos::find_next(area));

  ASSERT_TRUE(dos::find_first(dos("OLD.BIN").c_str(), 0, area));
  f = fields_of(area);
  EXPECT_EQ(f.attribute, dos::kAttrReadOnly);  // read-only files are listed with mask 0
  // Only the year was changed to 1975, yet month and day become 1 as well.
  EXPECT_EQ(f.date, (1u << 5) | 1u);           // clamped to 1 January 1980
  EXPECT_EQ(f.size, 0u);
}

TEST_F(DosDir, SearchesRunSideBySideAndFinishedOnesFreeTheirSlot) {
  for (const char* name : {"a1", "a2", "a3"}) write(name, "x");
  const std::string pattern = dos("A?");

  // Eight searches each stopped after their first entry.
  std::array<dos::TransferArea, 8> areas{};
  // Eight searches run at once; the later steps show that this fills every slot.
  for (auto& area : areas) {
    ASSERT_TRUE(dos::find_first(pattern.c_str(), 0, area));
    EXPECT_EQ(name_of(area), "A1");
  }
  // One that is not the oldest runs to its end and gives its slot back ...
  EXPECT_TRUE(dos::find_next(areas[3]));
  EXPECT_TRUE(dos::find_next(areas[3]));
  EXPECT_EQ(name_of(areas[3]), "A3");
  EXPECT_FALSE(dos::find_next(areas[3]));
  // ... so a new search takes that slot and every other search goes on.
  dos::TransferArea extra{};
  ASSERT_TRUE(dos::find_first(pattern.c_str(), 0, extra));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    if (i == 3) continue;
    // Every other search resumes at A2, unaffected by the one that finished.
    ASSERT_TRUE(dos::find_next(areas[i])) << i;
    EXPECT_EQ(name_of(areas[i]), "A2");
  }
  // With every slot busy, one more search ends the oldest.
  dos::TransferArea one_more{};
  ASSERT_TRUE(dos::find_first(pattern.c_str(), 0, one_more));
  // areas[0] started first, so it is the one ended; areas[1], the next oldest, goes on.
  EXPECT_FALSE(dos::find_next(areas[0]));
  EXPECT_TRUE(dos::find_next(areas[1]));
  EXPECT_TRUE(dos::find_next(one_more));
  EXPECT_TRUE(dos::find_next(extra));

  // Find First again in the same area starts over.
  ASSERT_TRUE(dos::find_first(pattern.c_str(), 0, extra));
  EXPECT_EQ(name_of(extra), "A1");
}

TEST_F(DosDir, EntryRemovedDuringASearchIsSkipped) {
  for (const char* name : {"f1", "f2", "f3"}) write(name, "x");
  dos::TransferArea area{};
  ASSERT_TRUE(dos::find_first(dos("F?").c_str(), 0, area));
  EXPECT_EQ(name_of(area), "F1");
  // The file goes away after the search has begun, and find_next moves past it to F3.
  std::filesystem::remove(host("f2"));
  ASSERT_TRUE(dos::find_next(area));
  EXPECT_EQ(name_of(area), "F3");
  EXPECT_FALSE(dos::find_next(area));
}

TEST_F(DosDir, DecodedEntryHoldsTheAreaFieldsAndTheFullHostSize) {
  // Sparse files around the 32-bit limit; the DOS field stops at 0xFFFFFFFF.
  const struct {
    const char* name;
    uint64_t host_size;
    uint32_t dos_size;
    uint8_t attribute;
  } cases[] = {
      {"S0", 0, 0, 0},
      {"S1", 700, 700, dos::kAttrReadOnly},
      {"S2", 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
      {"S3", uint64_t{1} << 32, 0xFFFFFFFFu, 0},
      {"S4", uint64_t{5} << 30, 0xFFFFFFFFu, 0},
  };
  for (const auto& c : cases) {
    write(c.name, "");
    // truncate grows the empty file sparsely; if the file system refuses any size, the whole test
    // is skipped.
    if (::truncate(host(c.name).c_str(), static_cast<off_t>(c.host_size)) != 0) GTEST_SKIP() << "no large sparse files";
  }
  ASSERT_EQ(::chmod(host("S1").c_str(), 0444), 0);
  for (const auto& c : cases) {
    dos::TransferArea area{};
    ASSERT_TRUE(dos::find_first(dos(c.name).c_str(), 0, area)) << c.name;
    const dos::FoundEntry entry = dos::decode_found(area);
    const Found raw = fields_of(area);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.attribute, c.attribute) << c.name;
    EXPECT_EQ(entry.date, raw.date);
    EXPECT_EQ(entry.time, raw.time);
    // The 32-bit DOS size saturates: 4 GiB and 5 GiB both report 0xFFFFFFFF, the same as a file of
    // exactly that size.
    EXPECT_EQ(entry.size, c.dos_size) << c.name;
    EXPECT_EQ(raw.size, c.dos_size) << c.name;
    // host_size keeps the full 64-bit size, so S3 and S4 differ here though their DOS sizes are
    // equal.
    EXPECT_EQ(entry.host_size, c.host_size) << c.name;
  }
  // The full size stays with the area once the search is over.
  dos::TransferArea area{};
  ASSERT_TRUE(dos::find_first(dos("S?").c_str(), 0, area));
  // The loop runs the search to its end; the final failed find_next leaves the last match in the
  // area.
  while (dos::find_next(area)) {
  }
  EXPECT_STREQ(dos::decode_found(area).name, "S4");
  EXPECT_EQ(dos::decode_found(area).host_size, uint64_t{5} << 30);
}

TEST(DecodeFound, AreaNotFilledByASearchReportsItsOwnSize) {
  dos::TransferArea area{};
  std::memset(area.bytes, 0xAB, sizeof area.bytes);  // no room left for a NUL
  // The size bytes read 10 AB AB AB, low byte first, giving 0xABABAB10.
  area.bytes[dos::kAreaSize] = 0x10;
  const dos::FoundEntry entry = dos::decode_found(area);
  EXPECT_EQ(entry.size, 0xABABAB10u);
  // With no search behind the area, host_size equals the 32-bit size.
  EXPECT_EQ(entry.host_size, entry.size);
  // The name field has no NUL, yet the decoded name stops at 12 characters.
  EXPECT_EQ(std::strlen(entry.name), 12u);
}

}  // namespace
