// Pages of help and manual text composed into a window's content buffer:
// where the text comes from, how its bytes show, the messages when it cannot
// be had, and bad index and text files.
#include "help/help_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "help/help_fixture.h"
#include "help/help_index.h"
#include "platform/dos/dos_names.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"

namespace {

using helptest::HelpTest;
using helptest::Page;

// The attribute of plain page text: background 1, foreground 14.
constexpr uint16_t kPlain = 0x1E;        // alternate background, main text
// Attribute 0x13 in the high byte and a space in the low byte. A cell still holding it has not
// been written.
constexpr uint16_t kBlankCell = 0x1320;  // the viewer's own text attribute

// A closed window the size of the viewer's, for composing pages into.
class PageTest : public HelpTest {
 protected:
  // The window is created but never shown. Pages write into its content, which is 78 cells wide
  // per row.
  void SetUp() override {
    HelpTest::SetUp();
    ASSERT_EQ(win_create(window, WINDOW_PLAIN, 0, 0, 24, 79, 0x13, FRAME_DOUBLE, 0x13), 0);
  }
  void TearDown() override { win_destroy(window); }

  // Cells are stored row after row, 78 to a row.
  uint16_t cell(int row, int column) const { return window.content[static_cast<size_t>(row * 78 + column)]; }
  // One row's characters with trailing spaces removed.
  std::string line(int row) const {
    std::string out;
    for (int column = 0; column < 78; ++column) out.push_back(static_cast<char>(cell(row, column) & 0xFF));
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  std::vector<std::string> lines(int count) const {
    std::vector<std::string> out;
    for (int row = 0; row < count; ++row) out.push_back(line(row));
    return out;
  }
  // Blanks every cell and puts the cursor back at the corner, so the next page starts from a known
  // state.
  void clear() {
    std::fill(window.content.begin(), window.content.end(), kBlankCell);
    win_goto(&window, 0, 0);
  }
  // True only if no cell has changed since the last clear.
  bool untouched() const {
    return std::all_of(window.content.begin(), window.content.end(), [](uint16_t c) { return c == kBlankCell; });
  }

  TextWindow window;
};

// The carriage return takes no cell, and the line feed moves to the next row. The cursor ends just
// after "Second line", at row 1, column 11.
TEST_F(PageTest, ShowsTheTextFromItsOffsetUpToTheHash) {
  write_help({{20, "First line\r\nSecond line"}, {21, "Not this"}});
  win_goto(&window, 0, 0);
  show_help_page(20, window);
  EXPECT_EQ(lines(3), (std::vector<std::string>{"First line", "Second line", ""}));
  EXPECT_EQ(cell(0, 0), make_cell(kPlain, 'F'));
  EXPECT_EQ(window.cursor_row, 1);
  EXPECT_EQ(window.cursor_column, 11);

  // From the window's cursor on, not from its corner.
  write_manual({{100, "Manual"}});
  win_goto(&window, 5, 10);
  show_manual_page(100, window);
  // The page starts at the cursor position (5, 10), not at column 0.
  EXPECT_EQ(line(5), std::string(10, ' ') + "Manual");
}

// The toggle bytes take no cell. From the start 0x1E, byte 30 swaps the text color to 0x13, byte
// 31 swaps the background to 0x43, and so on. Both toggles together take 0x1E to 0x43.
TEST_F(PageTest, ColorBytesToggleUnseenAndEveryPageStartsPlain) {
  // 30 toggles the text color, 31 the background; the second page begins
  // while the first left both toggled.
  write_help({{20,
               "a\x1E"
               "b\x1F"
               "c\x1E"
               "d\x1F"
               "e\x1E\x1F"
               "f"},
              {21, "g"}});
  win_goto(&window, 0, 0);
  show_help_page(20, window);
  win_goto(&window, 1, 0);
  show_help_page(21, window);
  EXPECT_EQ(lines(2), (std::vector<std::string>{"abcdef", "g"}));
  const uint16_t expected[] = {0x1E, 0x13, 0x43, 0x4E, 0x1E, 0x43};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(cell(0, k) >> 8, expected[k]) << "character " << k;
  // The second page starts plain even though the first one ended with both toggles on.
  EXPECT_EQ(cell(1, 0) >> 8, kPlain);
}

TEST_F(PageTest, MessagesSayWhyThePageCannotBeShown) {
  const std::vector<std::string> help_missing = {
      "",
      "",
      "",
      "",
      "   No help available for this help location.",
      "   Please ensure CLKBXHLP.TXT and CLKBXHLP.INX are in default directory.",
      "",
      "   Installed path: C:\\NOWHERE"};
  const std::vector<std::string> manual_missing = {
      "",
      "",
      "",
      "",
      "   Error opening CLKBXMAN.TXT for this manual location!",
      "   CLKBXMAN.TXT and CLKBXMAN.INX must be in local directory!",
      "",
      "   Installed path: C:\\NOWHERE",
      "",
      "   Some versions of CLKBX may not include the manual due to space limitations!"};
  const std::string path = dir.path().string();
  const std::vector<std::string> help_unopened = {
      "",
      "",
      "",
      "",
      "   Error opening CLKBXHLP.TXT!  Both CLKBXHLP.TXT AND CLKBXHLP.INX must",
      "   be available in the installed path before help can be accessed!",
      "",
      "   Installed path: " + path};
  const std::vector<std::string> manual_unopened = {
      "",
      "",
      "",
      "",
      "   Error opening CLKBXMAN.TXT!  Both CLKBXMAN.TXT AND CLKBXMAN.INX",
      "   must be available before the on-line manual can be accessed!",
      "",
      "   Installed path: " + path,
      "",
      "   Some versions of CLKBX may not include the manual due to space limitations!"};

  // Without index files every table is zero: location 20 is in neither.
  set_help_path("C:\\NOWHERE");
  load_help_index();
  load_manual_index();
  show_help_page(20, window);
  EXPECT_EQ(lines(8), help_missing);
  EXPECT_EQ(line(8), "");
  // Message text is drawn in the plain attribute.
  EXPECT_EQ(cell(4, 3), make_cell(kPlain, 'N'));
  clear();
  show_manual_page(20, window);
  EXPECT_EQ(lines(10), manual_missing);
  EXPECT_EQ(line(10), "");

  // The index names the location but the text file is gone.
  set_help_path(path);
  // Both indexes name id 20, but their text files are removed before the pages are drawn.
  write_help({{20, "text"}});
  write_manual({{20, "text"}});
  std::filesystem::remove(dir.path() / "CLKBXHlp.TXT");
  std::filesystem::remove(dir.path() / "CLKBXMan.TXT");
  clear();
  show_help_page(20, window);
  EXPECT_EQ(lines(8), help_unopened);
  clear();
  show_manual_page(20, window);
  EXPECT_EQ(lines(10), manual_unopened);
}

TEST_F(PageTest, InstalledPathFillingItsFieldIsShownWithoutRunningOn) {
  // A loaded file may fill help_path with no NUL; the key after it is not shown.
  std::fill(std::begin(live_config.help_path), std::end(live_config.help_path), 'A');
  copy_text(live_config.keys[0], "KEY");
  show_help_page(20, window);
  const std::string shown = line(7) + line(8);
  EXPECT_EQ(shown, "   Installed path: " + std::string(60, 'A'));
}

TEST_F(PageTest, HelpFileNamesJoinThePathWithOneBackslash) {
  const struct {
    const char* help_path;
    const char* name;
  } cases[] = {
      {"C:\\HELP", "C:\\HELP\\CLKBXHlp.TXT"},
      {"C:\\HELP\\", "C:\\HELP\\CLKBXHlp.TXT"},
      {"A:", "A:CLKBXHlp.TXT"},
  };
  // A backslash is added unless the path already ends in one or is a bare drive such as "A:".
  for (const auto& c : cases) {
    set_help_path(c.help_path);
    PathText name;
    help_path_file_name(name, kHelpTextFile);
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(PageTest, EmptyPathMeansTheCurrentDirectory) {
  write_help({{20, "Here"}}, "cwd/");
  set_help_path("");
  // The current directory is switched to cwd/ while this object lives.
  helptest::CurrentDirectory inside((dir.path() / "cwd").string());
  load_help_index();
  show_help_page(20, window);
  EXPECT_EQ(line(0), "Here");
}

TEST_F(PageTest, PathEndingInBackslashFindsTheFiles) {
  write_help({{20, "Found"}}, "sub/");
  // The host directory is named by its DOS path plus a trailing backslash.
  set_help_path(dos::dos_path_of((dir.path() / "sub").string()) + "\\");
  load_help_index();
  show_help_page(20, window);
  EXPECT_EQ(line(0), "Found");
}

TEST_F(PageTest, IndexesOfOtherSizesAndRepeatedIds) {
  // Two records only: the rest read as id -1.
  dir.write("CLKBXHlp.TXT", "zero#one#two#");
  // Twelve bytes make two six-byte records. load_help_index returns 1, and every record after them
  // reads as id -1 with offset 0xFFFFFFFF.
  dir.write("CLKBXHlp.INX", helptest::index_bytes({{20, 5}, {21, 9}}).substr(0, 12));
  EXPECT_EQ(load_help_index(), 1);
  EXPECT_EQ(help_index[1].id, 21);
  for (size_t k = 2; k < help_index.size(); ++k) {
    EXPECT_EQ(help_index[k].id, -1);
    EXPECT_EQ(help_index[k].offset, 0xFFFFFFFFu);
  }
  show_help_page(21, window);
  // Offset 9 in "zero#one#two#" is the start of "two".
  EXPECT_EQ(line(0), "two");

  // A longer file: the 51st record is never read.
  std::string long_index = helptest::index_bytes({{20, 5}});
  // 300 bytes and then a 51st record. Only the first 50 records are loaded, so id 77 is not found.
  long_index += helptest::index_bytes({{77, 0}}).substr(0, 6);
  dir.write("CLKBXHlp.INX", long_index);
  EXPECT_EQ(load_help_index(), 1);
  EXPECT_EQ(find_index_entry(help_index, 77), nullptr);

  // The same id twice: the first record wins.
  dir.write("CLKBXHlp.INX", helptest::index_bytes({{30, 9}, {30, 0}}));
  load_help_index();
  win_goto(&window, 1, 0);
  show_help_page(30, window);
  EXPECT_EQ(line(1), "two");
}

TEST_F(PageTest, TextsThatEndBadlyEndAtTheEndOfTheFile) {
  const struct {
    const char* what;
    std::string text;
    uint32_t offset;
    // The text expected on row 0 for each case.
    std::string row0;
  } cases[] = {
      {"no hash", "tail without end", 5, "without end"},
      {"stray controls",
       std::string("a\0b\x07"
                   "c\x08"
                   "d\te",
                   9) +
           "#x",
       0,
       "ab\x07"
       "d        e"},
      {"offset at the end", "abc", 3, ""},
      {"offset beyond the end", "abc", 1000, ""},
      {"offset past 2 GiB", "abc", 0x80000000u, ""},
      {"largest offset", "abc", 0xFFFFFFFFu, ""},
      {"empty file", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("CLKBXHlp.TXT", c.text);
    dir.write("CLKBXHlp.INX", helptest::index_bytes({{20, c.offset}}));
    load_help_index();
    clear();
    show_help_page(20, window);
    EXPECT_EQ(line(0), c.row0);
    EXPECT_EQ(line(1), "");
    // Offsets at or past the end, above 2 GiB, or into an empty file draw nothing at all.
    if (c.row0.empty()) {
      EXPECT_TRUE(untouched());
    }
  }
}

// Random index and text files, with stray control bytes, missing '#', wild
// offsets and missing files. A page must show exactly what the bytes say when
// taken one at a time (chunked reading must not show through), or the
// message, and never read outside its buffers.
TEST_F(PageTest, RandomIndexAndTextFilesShowWhatTheBytesSay) {
  // The seed is fixed, so a failing round can be run again exactly.
  std::mt19937 random(2024);
  auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  TextWindow expected;
  ASSERT_EQ(win_create(expected, WINDOW_PLAIN, 0, 0, 24, 79, 0x13, FRAME_DOUBLE, 0x13), 0);
  // The bytes that have a meaning when drawn. About one text byte in eight is taken from them.
  constexpr char kBytes[] = {'#', 13, 10, 30, 31, 8, 9, 0, 7, '\xFF'};
  int texts_shown = 0;

  for (int round = 0; round < 120; ++round) {
    const bool manual = round % 2 == 1;
    const std::string stem = manual ? "CLKBXMan" : "CLKBXHlp";
    std::filesystem::remove(dir.path() / (stem + ".INX"));
    std::filesystem::remove(dir.path() / (stem + ".TXT"));

    std::string text(pick(3000), '\0');
    for (char& b : text) b = pick(8) == 0 ? kBytes[pick(sizeof kBytes)] : static_cast<char>('a' + pick(26));
    // In one round of eight the text file is not written.
    const bool has_text = pick(8) != 0;
    if (has_text) dir.write(stem + ".TXT", text);

    // One index in eight is empty. The others are up to 419 bytes long, so they may end part-way
    // through a record or run past 300 bytes.
    std::string index(pick(8) == 0 ? 0 : pick(420), '\0');
    for (size_t k = 0; k < index.size(); k += 6) {
      std::string record = helptest::index_bytes(
          {{static_cast<int16_t>(pick(4) == 0 ? random() : pick(9)),
            pick(6) == 0 ? static_cast<uint32_t>(random()) : pick(static_cast<uint32_t>(text.size()) + 20)}});
      index.replace(k, std::min<size_t>(6, index.size() - k), record.substr(0, std::min<size_t>(6, index.size() - k)));
    }
    // An empty index is written as an empty file half the time, otherwise it is left missing.
    const bool has_index = index.empty() ? pick(2) == 0 : true;
    if (has_index) dir.write(stem + ".INX", index);
    manual ? load_manual_index() : load_help_index();

    // The index as the bytes say: past the end 255s; no file, all zero.
    std::string padded = index + std::string(300 - std::min<size_t>(300, index.size()), '\xFF');
    for (int query = 0; query < 6; ++query) {
      // A third of the queries use ids -1 to 1, and the rest use 0 to 8.
      const auto id = static_cast<int16_t>(pick(3) == 0 ? -1 + static_cast<int>(pick(3)) : static_cast<int>(pick(9)));
      SCOPED_TRACE(testing::Message() << "round " << round << ", id " << id);
      const uint8_t* found = nullptr;
      static const uint8_t kZeroRecord[6] = {};
      for (size_t k = 0; k < 50 && found == nullptr; ++k) {
        const auto* record = reinterpret_cast<const uint8_t*>(padded.data()) + k * 6;
        if (!has_index) record = kZeroRecord;
        if (static_cast<int16_t>(record[0] | record[1] << 8) == id) found = record;
      }

      std::fill(window.content.begin(), window.content.end(), kBlankCell);
      std::fill(expected.content.begin(), expected.content.end(), kBlankCell);
      // The pages start at row 3, so a message's first text row, after four blank rows, is row 7.
      win_goto(&window, 3, 7);
      win_goto(&expected, 3, 7);
      manual ? show_manual_page(id, window) : show_help_page(id, window);

      if (found == nullptr) {
        ASSERT_EQ(line(7), manual ? "   Error opening CLKBXMAN.TXT for this manual location!"
                                  : "   No help available for this help location.");
        continue;
      }
      if (!has_text) {
        ASSERT_EQ(line(7), manual ? "   Error opening CLKBXMAN.TXT!  Both CLKBXMAN.TXT AND CLKBXMAN.INX"
                                  : "   Error opening CLKBXHLP.TXT!  Both CLKBXHLP.TXT AND CLKBXHLP.INX must");
        continue;
      }
      // The offset is read from bytes 2 to 5, low byte first.
      const uint32_t offset =
          static_cast<uint32_t>(found[2] | found[3] << 8 | found[4] << 16) | static_cast<uint32_t>(found[5]) << 24;
      bool secondary_text = false;
      bool secondary_bg = false;
      // Offsets above 0x7FFFFFFF draw nothing. Otherwise the bytes are drawn one by one up to '#':
      // the toggles and CR take no cell, and every other byte goes through win_buf_putc in the
      // color the toggles give.
      for (size_t k = offset; k < text.size() && offset <= 0x7FFFFFFFu; ++k) {
        const auto b = static_cast<uint8_t>(text[k]);
        if (b == '#') break;
        if (b == 30) secondary_text = !secondary_text;
        if (b == 31) secondary_bg = !secondary_bg;
        if (b == 30 || b == 31 || b == 13) continue;
        win_buf_putc(expected, make_attribute(secondary_bg ? 4 : 1, secondary_text ? 3 : 14), b);
      }
      // The content and the cursor must match the model exactly.
      ASSERT_EQ(window.content, expected.content);
      ASSERT_EQ(window.cursor_row, expected.cursor_row);
      ASSERT_EQ(window.cursor_column, expected.cursor_column);
      ++texts_shown;
    }
  }
  win_destroy(expected);
  // More than 100 queries must have reached a real text, not just a message.
  EXPECT_GT(texts_shown, 100);  // the draw must reach real texts, not only messages
}

}  // namespace
