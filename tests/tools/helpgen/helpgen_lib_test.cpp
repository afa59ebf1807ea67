/*
 * Tests the help generator library. Page encoding turns markers into toggle bytes and refuses
 * pages that break the width, row, character or marker rules. Location ids are read from file
 * names, and pages are laid out into index and text files. Whole books are generated from a folder
 * tree, and any problem leaves the output folder empty. A last test reads the real texts the way
 * the viewer does and checks that each required page fits its window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "helpgen_lib.h"
#include "support/temp_dir.h"

namespace {

using helpgen::Problems;
namespace fs = std::filesystem;

// Every page is encoded as help/0042-x.txt at location 42, so each refusal can be checked for that
// file name and id.
std::optional<std::string> encode(const std::string& source, Problems& problems) {
  return helpgen::encode_page(source, "help/0042-x.txt", 42, problems);
}

std::string lines(int count, const std::string& line = "text") {
  std::string out;
  for (int i = 0; i < count; ++i) out += line + "\n";
  return out;
}

TEST(HelpgenEncode, MarkersBecomeToggleBytesAndTrailingBlankLinesGo) {
  Problems problems;
  const auto page = encode("{hi}Keys{/hi} and {bg}x{/bg}\n{{a}\n\tb\n\n  \n", problems);
  ASSERT_TRUE(page) << (problems.empty() ? "" : problems.front());
  // Each marker pair becomes a pair of single toggle bytes and "{{" gives a literal "{". The tab
  // is kept, and both trailing blank lines are dropped, including the one holding only blanks.
  EXPECT_EQ(*page, "\x1eKeys\x1e and \x1fx\x1f\n{a}\n\tb\n");
  EXPECT_TRUE(problems.empty());
}

TEST(HelpgenEncode, FullPageAndFullWidthLinesFit) {
  Problems problems;
  EXPECT_TRUE(encode(lines(22), problems));
  EXPECT_TRUE(encode(std::string(70, 'a') + "\t\n", problems));  // a tab makes 78 columns
  // A 78-column line takes two rows, so 20 more lines still fill 22 rows exactly.
  EXPECT_TRUE(encode(std::string(78, 'a') + "\n" + lines(20), problems));
  // Markers take no room.
  EXPECT_TRUE(encode("{hi}" + std::string(78, 'a') + "{/hi}\n", problems));
  // Google Test evaluates the streamed message only when the expectation fails, so
  // problems.front() is never reached on an empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
}

// One refused page: the source line the problem must name and a piece of its message.
struct Refusal {
  const char* name;
  std::string source;
  int line;
  const char* what;
};

TEST(HelpgenEncode, RefusesNamingFileLineAndLocation) {
  const std::vector<Refusal> cases{
      {"too wide", "ok\n" + std::string(79, 'a') + "\n", 2, "79 columns"},
      {"tab counts eight", std::string(71, 'a') + "\t\n", 1, "79 columns"},
      {"too many rows", lines(23), 23, "longer than 22 rows"},
      {"full-width line takes two rows", std::string(78, 'a') + "\n" + lines(21), 22, "longer than 22 rows"},
      {"hash", "a\nuse # here\n", 2, "'#'"},
      {"non-ASCII", "caf\xc3\xa9\n", 1, "non-ASCII byte 0xC3"},
      {"carriage return", "line\r\n", 1, "control character 0x0D"},
      {"bell", "a\x07\n", 1, "control character 0x07"},
      {"delete", "a\x7f\n", 1, "control character 0x7F"},
      {"unknown marker", "{b}x{/b}\n", 1, "unknown marker {b}"},
      {"unterminated marker", "a {hi x\n", 1, "never closed with '}'"},
      {"close without open", "x{/bg}\n", 1, "{/bg} without an open {bg}"},
      {"never closed", "a\n{hi}b\nc\n", 2, "{hi} is never closed"},
      {"opened twice", "{hi}a{hi}b{/hi}\n", 1, "still open"},
      {"markers side by side", "{hi}{bg}a{/bg}{/hi}\n", 1, "two markers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Problems problems;
    EXPECT_FALSE(encode(c.source, problems));
    ASSERT_FALSE(problems.empty());
    // Each problem starts with file, line and location, for example "help/0042-x.txt:2: location
    // 42: ".
    EXPECT_NE(problems.front().find("help/0042-x.txt:" + std::to_string(c.line) + ": location 42: "), std::string::npos)
        << problems.front();
    EXPECT_NE(problems.front().find(c.what), std::string::npos) << problems.front();
  }
}

TEST(HelpgenFileName, IdComesFromTheLeadingNumber) {
  // Ids run from 1 to 32767 and give a value only for the name forms shown. Zero, 32768, digits
  // run into a name, an empty name after the dash, another extension, six digits or a leading
  // minus give no id.
  const std::vector<std::pair<const char*, std::optional<std::int16_t>>> cases{
      {"0020-menu-bar.txt", 20}, {"1.txt", 1},         {"32767-max.txt", 32767}, {"0-zero.txt", {}},
      {"32768-big.txt", {}},     {"menu.txt", {}},     {"20menu.txt", {}},       {"0020-.txt", {}},
      {"0020-menu.md", {}},      {"000020-x.txt", {}}, {"-20-x.txt", {}},        {".txt", {}},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(helpgen::id_from_file_name(name), id) << name;
}

TEST(HelpgenBookFiles, IndexRecordsPointAtPagesAndUnusedOnesHoldMinusOne) {
  const std::vector<helpgen::Page> pages{{5, "a", "ab"}, {300, "b", "xyz"}};
  const auto files = helpgen::build_book_files(pages);
  // Each page ends with '#' and a newline, so "ab#\n" takes offsets 0 to 3 and "xyz" starts at 4.
  EXPECT_EQ(files.text, "ab#\nxyz#\n");
  ASSERT_EQ(files.index.size(), helpgen::kIndexFileSize);
  // Records are six bytes each: a little-endian 16-bit id, then a 32-bit offset. Here id 5 is at
  // offset 0, then id 300 (0x012C) is at offset 4.
  const std::string expected_head("\x05\x00\x00\x00\x00\x00\x2c\x01\x04\x00\x00\x00", 12);
  EXPECT_EQ(files.index.substr(0, 12), expected_head);
  // Unused records hold id -1 as 0xFFFF with offset 0.
  const std::string unused("\xff\xff\x00\x00\x00\x00", 6);
  for (std::size_t k = 2; k < helpgen::kIndexRecords; ++k) {
    EXPECT_EQ(files.index.substr(6 * k, 6), unused) << "record " << k;
  }
}

// A texts folder holding exactly the required pages, each a one-line page.
class HelpgenTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& book : helpgen::kBooks) {
      // One page per required id, named like "20-page.txt", so the tree passes until a test spoils
      // it.
      for (const auto id : book.required) add(book.folder, id, "page " + std::to_string(id));
    }
  }
  void add(std::string_view folder, int id, const std::string& text) {
    texts.write(std::string(folder) + "/" + std::to_string(id) + "-page.txt", text + "\n");
  }
  bool run(Problems& problems) { return helpgen::generate(texts.path(), out.path(), problems); }
  // The refusing cases use this to show that generate writes nothing when it fails.
  bool any_output() const { return !fs::is_empty(out.path()); }

  testsupport::TempDir texts;
  testsupport::TempDir out;
};

TEST_F(HelpgenTree, WritesTheFourFilesTheSameEachRun) {
  Problems problems;
  ASSERT_TRUE(run(problems)) << problems.front();
  testsupport::TempDir again;
  // A second run into a new directory must give byte-identical files.
  ASSERT_TRUE(helpgen::generate(texts.path(), again.path(), problems));
  for (const auto* name : {"CLKBXHlp.INX", "CLKBXHlp.TXT", "CLKBXMan.INX", "CLKBXMan.TXT"}) {
    EXPECT_TRUE(fs::exists(out.path() / name)) << name;
    EXPECT_EQ(out.read(name), again.read(name)) << name;
  }
  // At six bytes a record, 300 bytes hold the 50 index records.
  EXPECT_EQ(out.read("CLKBXHlp.INX").size(), 300u);
  // The manual's text starts with the page of location 50, then its '#' line and the start of the
  // next page.
  EXPECT_EQ(out.read("CLKBXMan.TXT").substr(0, 11), "page 50\n#\np");
}

TEST_F(HelpgenTree, DuplicateIdIsRefusedAndNothingIsWritten) {
  // The leading 0020 gives id 20, the same id as the required 20-page.txt written in SetUp.
  texts.write("help/0020-again.txt", "another menu page\n");
  Problems problems;
  EXPECT_FALSE(run(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("location 20: duplicate id"), std::string::npos) << problems[0];
  EXPECT_FALSE(any_output());
}

TEST_F(HelpgenTree, MissingRequiredLocationIsNamed) {
  fs::remove(texts.path() / "manual" / "905-page.txt");
  Problems problems;
  EXPECT_FALSE(run(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("manual: location 905 is required"), std::string::npos) << problems[0];
  EXPECT_FALSE(any_output());
}

TEST_F(HelpgenTree, RefusedPageIsNotAlsoReportedMissing) {
  // The same file name overwrites the required page 21, so location 21 is refused but must not
  // also be reported as missing.
  add("help", 21, "bad # page");
  Problems problems;
  EXPECT_FALSE(run(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("21-page.txt:1: location 21: '#'"), std::string::npos) << problems[0];
}

TEST_F(HelpgenTree, MoreThanFiftyLocationsInABookAreRefused) {
  // Adds just enough extra ids to bring the help book to 51 locations, one more than the index
  // records.
  for (int id = 1000; id < 1000 + 51 - static_cast<int>(helpgen::kRequiredHelp.size()); ++id) {
    add("help", id, "extra");
  }
  Problems problems;
  EXPECT_FALSE(run(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("51 locations"), std::string::npos) << problems[0];
  EXPECT_FALSE(any_output());
}

TEST_F(HelpgenTree, FileNameWithoutIdIsRefusedOtherFilesIgnored) {
  // A .txt name without a leading id is refused. The .md file and the editor's swap file are
  // passed over, so the '#' in notes.md raises nothing.
  texts.write("help/menu.txt", "no id\n");
  texts.write("help/notes.md", "not a page # at all\n");
  texts.write("help/.0020-menu.txt.swp", "editor file\n");
  Problems problems;
  EXPECT_FALSE(run(problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("menu.txt:1: the file name must start with its location id"), std::string::npos)
      << problems[0];
}

// Reads the generated files the way the program's viewer does: the first index
// record with the id, its text up to the first '#', CR ignored, the colour
// toggles not shown, tabs as eight blanks, and a cursor that wraps as soon as a
// row's last column is written. Reports whether the page stays clear of the
// footer row and never scrolls.
struct ShownPage {
  bool found = false;
  bool scrolled = false;
  int last_row_written = -1;
  std::string text;
};

// Takes the first record whose id matches and whose offset lies inside the text. The page runs up
// to the next '#', or to the end of the text when there is none, because find then returns npos.
ShownPage show(const std::string& index, const std::string& text, std::int16_t id) {
  ShownPage page;
  for (std::size_t k = 0; k < helpgen::kIndexRecords && !page.found; ++k) {
    const auto* record = reinterpret_cast<const unsigned char*>(index.data()) + 6 * k;
    // Little-endian, so bytes 0x2C 0x01 give 300, and an unused 0xFFFF reads back as -1.
    const auto record_id = static_cast<std::int16_t>(record[0] | record[1] << 8);
    const std::uint32_t offset =
        record[2] | record[3] << 8 | record[4] << 16 | static_cast<std::uint32_t>(record[5]) << 24;
    if (record_id != id || offset >= text.size()) continue;
    page.found = true;
    page.text = text.substr(offset, text.find('#', offset) - offset);
  }
  constexpr int kRows = 23;  // 22 for the text, the last for the footer
  constexpr int kColumns = 78;
  int row = 0;
  int column = 0;
  const auto next_row = [&] {
    // Moving below the last row counts as a scroll and keeps the cursor on that row.
    if (++row == kRows) {
      page.scrolled = true;
      row = kRows - 1;
    }
  };
  const auto put = [&] {
    page.last_row_written = std::max(page.last_row_written, row);
    // The cursor wraps once column 77 is written, so a 78-character line followed by '\n' takes
    // two rows. This matches the generator's rule tested in FullPageAndFullWidthLinesFit.
    if (++column == kColumns) {
      column = 0;
      next_row();
    }
  };
  for (const char c : page.text) {
    // CR and the two toggles take no cell on screen.
    if (c == '\r' || c == helpgen::kTextColorToggle || c == helpgen::kBackgroundToggle) continue;
    if (c == '\n') {
      column = 0;
      next_row();
    } else if (c == '\t') {
      for (int i = 0; i < 8; ++i) put();
    } else {
      put();
    }
  }
  return page;
}

TEST(HelpgenRealTexts, EveryRequiredPageComesBackAndFitsTheViewer) {
  testsupport::TempDir out;
  Problems problems;
  ASSERT_TRUE(helpgen::generate(CLKBX_HELP_TEXTS_DIR, out.path(), problems))
      << (problems.empty() ? "" : problems.front());
  for (const auto& book : helpgen::kBooks) {
    const auto index = out.read(std::string(book.index_name));
    const auto text = out.read(std::string(book.text_name));
    ASSERT_EQ(index.size(), helpgen::kIndexFileSize) << book.index_name;
    for (const auto id : book.required) {
      SCOPED_TRACE(std::string(book.folder) + " location " + std::to_string(id));
      const auto page = show(index, text, id);
      ASSERT_TRUE(page.found);
      // Each real page must hold more than 100 characters, so an empty or stub page fails.
      EXPECT_GT(page.text.size(), 100u);
      EXPECT_FALSE(page.scrolled);
      // Text may use rows 0 to 21 only; row 22 is the footer.
      EXPECT_LT(page.last_row_written, 22);
      const bool plain = std::all_of(page.text.begin(), page.text.end(), [](char c) {
        // Tabs and CR are not in this list, so the shipped texts must contain none.
        return (c >= 32 && c <= 126) || c == '\n' || c == helpgen::kTextColorToggle || c == helpgen::kBackgroundToggle;
      });
      EXPECT_TRUE(plain);
    }
    // Location 0 is what an empty help list asks for; it must find nothing.
    EXPECT_FALSE(show(index, text, 0).found) << book.index_name;
  }
}

}  // namespace
