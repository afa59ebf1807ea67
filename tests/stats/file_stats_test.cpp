// The FileStat screen on the headless backend with real files: both pages,
// the figures of crafted files, the histogram's scale, a missing file, Esc,
// the help of each page and the screen left behind.
#include "stats/file_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "help/help_fixture.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/window_output.h"
#include "state/help_location.h"
#include "stats/byte_stats.h"
#include "stats/count_samples.h"
#include "stats/file_stats_pages.h"
#include "support/temp_dir.h"
#include "ui/ui_fixture.h"

namespace {

using countsamples::make_counts;

using helptest::KeyScript;
using helptest::Shot;

// Tests append the scale, a blank and the closing mark to these titles.
const std::string kTableTitle = "\x10 Distribution by ASCII Order - Scale x";
const std::string kHistogramTitle = "\x10 Scaled Picture of Data in 16 Character Blocks - Scale x";
// The column heads are one per low hex digit, each four columns wide like the cells below.
const std::string kHeader = "        0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F";

// n copies of c, used for the frame rules and the bars.
std::string run(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// The foot of the table page: seventeen fill characters on each side of the prompt.
const std::string kTableRule =
    " \xD4" + run('\xCD', 17) + " Press any key to display the histogram " + run('\xCD', 17) + "\xBE";
const std::string kHistogramRule = " \xD4" + run('\xCD', 23) + " Press any key to continue " + run('\xCD', 23) + "\xBE";

// The title on the top frame line, from its opening mark to its closing one.
std::string title(const Shot& shot) {
  const std::string top = shot.text(0);
  // When either mark is missing the result is empty, so a missing title shows as a plain mismatch.
  // close - open + 1 keeps the closing mark itself.
  const size_t open = top.find('\x10');
  const size_t close = top.find('\x11');
  if (open == std::string::npos || close == std::string::npos) return "";
  return top.substr(open, close - open + 1);
}

// A table row as the screen shows it: three blanks, the two-character label, then each count
// right-aligned in four columns. A count of 1000 therefore fills its cell with no blank before it.
std::string table_row(const std::string& label, const std::vector<int>& cells) {
  std::string line = "   " + label;
  for (int cell : cells) {
    char text[16];
    std::snprintf(text, sizeof text, "%4d", cell);
    line += text;
  }
  return line;
}

// Block b covers b·16 to b·16 + 15; block 4, for example, reads " 64 to  79". The sum is
// right-aligned in five columns, followed by three blanks, the mark and the bar. Even and odd
// blocks draw their bars with different characters.
std::string histogram_line(int block, const std::string& sum, int bars) {
  char text[40];
  std::snprintf(text, sizeof text, "   %3d to %3d = %5s   \x10", block * 16, block * 16 + 15, sum.c_str());
  return text + run(block % 2 == 0 ? '\xB2' : '\xB0', bars);
}

// The handler is a plain function pointer, so the locations it sees go into a global that SetUp
// clears.
std::vector<HelpLocation> help_asked;
void record_help() { help_asked.push_back(help_location); }

class FileStatsTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    help_asked.clear();
    // F1 inside FileStat now only records the current help location, so a test can tell which page
    // asked for help.
    set_context_help_handler(&record_help);
  }

  // Runs FileStat on `name` with the keys and returns the screen at every wait.
  std::vector<Shot> stats(const std::string& name, std::vector<uint16_t> keys) {
    KeyScript script(backend, std::move(keys));
    file_stats(name.c_str());
    // Every scripted key must be used up: keys left over, or a wait after the last key, both fail.
    EXPECT_TRUE(script.finished());
    return script.shots();
  }
  std::vector<Shot> stats_of(const std::string& bytes, std::vector<uint16_t> keys) {
    // Every crafted file has the same name and is overwritten per case, so the characters line
    // always ends in DATA.BIN.
    dir.write("DATA.BIN", bytes);
    return stats("DATA.BIN", std::move(keys));
  }

  testsupport::TempDir dir;
  // Declared after dir, so the directory exists before it becomes current. Relative names such as
  // DATA.BIN then resolve inside it.
  helptest::CurrentDirectory here{dir.path().string()};
};

TEST_F(FileStatsTest, ThousandLettersABothPages) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  const auto shots = stats_of(std::string(1000, 'A'), {'x', 'x'});
  // Two keys give two waits: the table page, then the histogram.
  ASSERT_EQ(shots.size(), 2u);

  const Shot& table = shots[0];
  EXPECT_EQ(title(table), kTableTitle + "1 \x11");
  EXPECT_EQ(table.cell(0, 0), 0x1BC9);
  EXPECT_EQ(table.cell(24, 79), 0x1BBC);
  EXPECT_EQ(table.cell(12, 0), 0x1BBA);
  EXPECT_EQ(table.line(0), "   Reading the file ...  Calculating file statistics ...");
  EXPECT_EQ(table.line(1), "");
  EXPECT_EQ(table.line(2), kHeader);
  EXPECT_EQ(table.attr(3, 4), uitest::kHighlight);
  EXPECT_EQ(table.attr(3, 3), uitest::kNormal);
  std::vector<int> zeros(16, 0);
  std::vector<int> row_40 = zeros;
  row_40[1] = 1000;
  for (int r = 0; r < 16; ++r) {
    // 'A' is 0x41, so the 1000 sits in the row labelled 40, column 1.
    const std::string label{"0123456789ABCDEF"[r], '0'};
    EXPECT_EQ(table.line(3 + r), table_row(label, r == 4 ? row_40 : zeros)) << r;
    // Labels are highlighted at screen column 4, and counts are normal from column 6.
    EXPECT_EQ(table.attr(4 + r, 4), uitest::kHighlight);
    EXPECT_EQ(table.attr(4 + r, 6), uitest::kNormal);
  }
  EXPECT_EQ(table.line(19), "   1000 characters in:  DATA.BIN");
  EXPECT_EQ(table.line(20), "   File mode = 65  (41 hex)     File median = 0     File mean = 65");
  EXPECT_EQ(table.line(21), "   File std dev = 87     File range = 1001  [ min = 0   max = 1000 ]");
  EXPECT_EQ(table.line(22), kTableRule);
  EXPECT_FALSE(table.frame.cursor_visible());

  const Shot& histogram = shots[1];
  // Block 4's sum of 1000 is past 49, so the scale is 21 and the bar is 1000/21 = 47.
  EXPECT_EQ(title(histogram), kHistogramTitle + "21 \x11");
  EXPECT_EQ(histogram.line(0), "");
  EXPECT_EQ(histogram.line(1), "\xD5" + run('\xCD', 30) + " Histogram " + run('\xCD', 34) + "\xB8");
  EXPECT_EQ(histogram.line(2), "");
  EXPECT_EQ(histogram.line(3), "  ASCII Value   #Occured         10        20        30        40       50");
  EXPECT_EQ(histogram.line(4),
            "  " + run('\xCD', 11) + "   " + run('\xCD', 8) + "     .    .    .    .    .    .    .    .    .   .");
  for (int j = 0; j < 16; ++j)
    EXPECT_EQ(histogram.line(5 + j), histogram_line(j, j == 4 ? "1000" : "0", j == 4 ? 47 : 0)) << j;
  EXPECT_EQ(histogram.line(21), "");
  EXPECT_EQ(histogram.line(22), kHistogramRule);
  EXPECT_FALSE(histogram.frame.cursor_visible());

  // Both pages are gone and the screen under them is as it was.
  EXPECT_EQ(uitest::snapshot(), before);
  EXPECT_TRUE(backend.beeps().empty());
}

// Row and column are the high and low hex digits of a value. shown is its count divided by the
// scale, rounded down, so 9 a's at scale 10 show 0.
TEST_F(FileStatsTest, FiguresOfCraftedFiles) {
  std::string values_0_to_127;
  for (int v = 0; v < 128; ++v) values_0_to_127.push_back(static_cast<char>(v));
  const struct {
    const char* what;
    std::string bytes;
    const char* scale;
    std::string characters, mode, std_dev;
    int row, column, shown;  // one table cell
  } cases[] = {
      {"the middle counts add up to an odd number", values_0_to_127, "1", "128",
       "   File mode = 0  (00 hex)     File median = 0     File mean = 63 1/2",
       "   File std dev = 62     File range = 2  [ min = 0   max = 1 ]", 7, 15, 1},
      {"a tie for the mode goes to the lower value", "BBBAAAC", "1", "7",
       "   File mode = 65  (41 hex)     File median = 0     File mean = 65",
       "   File std dev = 64     File range = 4  [ min = 0   max = 3 ]", 4, 2, 3},
      {"a max count of 1001 shows counts in tens", std::string(1001, 'Z') + std::string(9, 'a'), "10", "1010",
       "   File mode = 90  (5A hex)     File median = 0     File mean = 90",
       "   File std dev = 106     File range = 1002  [ min = 0   max = 1001 ]", 5, 10, 100},
      {"the 9 a's show as 0 at that scale", std::string(1001, 'Z') + std::string(9, 'a'), "10", "1010", "", "", 6, 1,
       0},
      {"an empty file", "", "1", "0", "   File mode = 0  (00 hex)     File median = 0     File mean = 0",
       "   File std dev = 0     File range = 0  [ min = 0   max = 0 ]", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto shots = stats_of(c.bytes, {keycode::esc});
    ASSERT_EQ(shots.size(), 1u);
    const Shot& table = shots[0];
    EXPECT_EQ(title(table), kTableTitle + c.scale + " \x11");
    EXPECT_EQ(table.line(19), "   " + c.characters + " characters in:  DATA.BIN");
    // Cases with an empty mode check only their table cell.
    if (!c.mode.empty()) {
      EXPECT_EQ(table.line(20), c.mode);
      EXPECT_EQ(table.line(21), c.std_dev);
    }
    char cell[8];
    std::snprintf(cell, sizeof cell, "%4d", c.shown);
    // Cells start at screen column 6 + 4·column. 'Z' is 0x5A, so it sits in row 5, column 10, and
    // 1001/10 shows 100.
    EXPECT_EQ(table.text(4 + c.row, 6 + 4 * c.column, 4), cell);
    EXPECT_EQ(table.line(22), kTableRule);
  }
}

TEST_F(FileStatsTest, HistogramScaleKeepsBarsWithin49) {
  const struct {
    int count;  // of the blank, block 32 to 47
    const char* scale;
    int bars;
  } cases[] = {{49, "1", 49}, {50, "2", 25}, {0, "1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const auto shots = stats_of(std::string(static_cast<size_t>(c.count), ' '), {'x', 'x'});
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(title(shots[1]), kHistogramTitle + c.scale + " \x11");
    EXPECT_EQ(shots[1].line(7), histogram_line(2, std::to_string(c.count), c.bars));
    EXPECT_EQ(shots[1].line(22), kHistogramRule);
  }
}

TEST_F(FileStatsTest, TheWindowAndReadingLineAreShownBeforeTheCount) {
  // Every presented frame is kept, not only those at waits, so the page as it stood before
  // counting ended can be found.
  backend.record_frames(true);
  stats_of(std::string(1000, 'A'), {keycode::esc});
  bool seen = false;
  for (const pc::VideoFrame& frame : backend.frames()) {
    const Shot shot{frame};
    seen = seen || (title(shot) == kTableTitle + "1 \x11" && shot.line(0) == "   Reading the file ...");
  }
  EXPECT_TRUE(seen);
}

TEST_F(FileStatsTest, MissingFileSaysSoAndWaitsForOneKey) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  // A single key: the message waits once, then FileStat returns without a table.
  const auto shots = stats("NOSUCH.TXT", {'x'});
  ASSERT_EQ(shots.size(), 1u);
  const Shot& shot = shots[0];
  // The window, with the table title at scale 1, is already up when the open fails.
  EXPECT_EQ(title(shot), kTableTitle + "1 \x11");
  EXPECT_EQ(shot.line(0), "");
  EXPECT_EQ(shot.line(1), " Unable to open file NOSUCH.TXT");
  EXPECT_EQ(shot.line(2), "");
  EXPECT_EQ(shot.line(3), "");
  EXPECT_EQ(shot.line(4), " Press any key to continue.");
  EXPECT_FALSE(shot.frame.cursor_visible());
  EXPECT_TRUE(backend.beeps().empty());
  EXPECT_EQ(uitest::snapshot(), before);
}

TEST_F(FileStatsTest, EscAtTheTableSkipsTheHistogram) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  // A further wait would fail: the script has only the Esc.
  const auto shots = stats_of("some text", {keycode::esc});
  EXPECT_EQ(shots.size(), 1u);
  EXPECT_EQ(uitest::snapshot(), before);
}

TEST_F(FileStatsTest, EscWhileReadingStopsTheCountAndSaysSo) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  dir.write("DATA.BIN", std::string(std::size_t{3} << 20, 'A'));
  backend.push_key(keycode::esc);  // typed while the file is read
  // The Esc queued beforehand is taken by the count, not by the script, and the single 'x' then
  // dismisses the cancel message.
  const auto shots = stats("DATA.BIN", {'x'});
  ASSERT_EQ(shots.size(), 1u);
  const Shot& shot = shots[0];
  EXPECT_EQ(shot.line(0), "   Reading the file ...");
  EXPECT_EQ(shot.line(2), "   Cancelled with Esc.  The file was not read to its end.");
  EXPECT_EQ(shot.line(4), " Press any key to continue.");
  // Counting stopped, so the calculating message never appears.
  EXPECT_EQ(shot.text(0).find("Calculating"), std::string::npos);
  EXPECT_EQ(uitest::snapshot(), before);
}

TEST_F(FileStatsTest, EachPageHasItsHelpAndTheCallersComesBack) {
  // The caller's help location, which FileStat must put back.
  set_help_location({20});
  cursor_normal();
  // The cursor is shown before the call; its visibility must match again afterwards.
  show_cursor(1);
  const CursorState cursor_before = cursor_state;
  // F1 and then x on the table, F1 and then x on the histogram.
  stats_of("help", {keycode::f1, 'x', keycode::f1, 'x'});
  ASSERT_EQ(help_asked.size(), 2u);
  // The table page offers three help ids and the histogram one.
  EXPECT_EQ(help_asked[0].count, 3u);
  EXPECT_EQ(std::vector<uint16_t>(help_asked[0].ids, help_asked[0].ids + 3), (std::vector<uint16_t>{300, 301, 302}));
  EXPECT_EQ(help_asked[1].count, 1u);
  EXPECT_EQ(help_asked[1].ids[0], 310u);
  EXPECT_EQ(help_location.count, 1u);
  EXPECT_EQ(help_location.ids[0], 20u);
  EXPECT_EQ(cursor_state.visible, cursor_before.visible);
}

// The first page of counts no test file could hold, in FileStat's window.
Shot table_page(const pc::HeadlessBackend& backend, const char* name, const ByteCounts& counts) {
  // The window is built by hand: the full screen, 0 to 24 by 0 to 79, plain, double-framed, in
  // live_config colours, with the progress line. show_count_table is then called directly, so
  // counts beyond any real file can be shown.
  ScopedWindow window;
  const uint16_t text = make_attribute(live_config.alternate_bg, live_config.main_text);
  const uint16_t frame = make_attribute(live_config.alternate_bg, live_config.border_text);
  EXPECT_TRUE(window.create(WINDOW_PLAIN, 0, 0, 24, 79, text, FRAME_DOUBLE, frame));
  win_open(window.get());
  win_printf("   Reading the file ...  Calculating file statistics ...");
  show_count_table(window.get(), name, counts, byte_figures(counts));
  // Presenting makes last_frame hold the drawn page.
  pc::present();
  return Shot{backend.last_frame()};
}

// As the figures widen, the gaps between fields shrink, then the labels drop "File", then the
// blanks around "=" go, and at last the line is cut with "...". Rows 0 to 2, 19 and 22 must stay
// put throughout. With every count 256, the deviation is 256 - 127 = 129.
TEST_F(FileStatsTest, WideFiguresKeepEveryRowInPlace) {
  const uint64_t k2_32 = uint64_t{1} << 32;
  const uint64_t k2_40 = uint64_t{1} << 40;
  const struct {
    const char* what;
    const char* name;
    ByteCounts counts;
    std::string characters, mode, spread;
  } cases[] = {
      {"every count 2^8: 2^16 bytes, the written spacing", "DATA.BIN", make_counts([](int) { return 256u; }),
       "   65536 characters in:  DATA.BIN", "   File mode = 0  (00 hex)     File median = 256     File mean = 127",
       "   File std dev = 129     File range = 1  [ min = 256   max = 256 ]"},
      {"counts near 2^20: the blanks between the fields narrow", "DATA.BIN",
       make_counts([](int v) { return (1u << 20) + static_cast<unsigned>(v % 3); }),
       "   268435711 characters in:  DATA.BIN",
       "   File mode = 2  (02 hex)     File median = 1048577     File mean = 127",
       "   File std dev = 1048449   File range = 3  [ min = 1048576   max = 1048578 ]"},
      {"counts near 2^32: narrower still, then the labels lose their File", "DATA.BIN",
       make_counts([k2_32](int v) { return k2_32 + static_cast<uint64_t>(v) * 977; }),
       "   1099543517056 characters in:  DATA.BIN",
       "   File mode = 255  (FF hex)   File median = 4295091863   File mean = 127 1/2",
       "   std dev = 4295091737 range = 249136 [ min = 4294967296 max = 4295216431 ]"},
      {"one count of 2^40: no blanks around the =", "DATA.BIN",
       make_counts([k2_40](int v) { return v == 200 ? k2_40 : 3u; }), "   1099511628541 characters in:  DATA.BIN",
       "   File mode = 200  (C8 hex)     File median = 3     File mean = 199",
       "   std dev=68719476723 range=1099511627774 [min=3 max=1099511627776]"},
      {"every count 2^40", "DATA.BIN", make_counts([k2_40](int) { return k2_40; }),
       "   281474976710656 characters in:  DATA.BIN",
       "   File mode = 0  (00 hex)    File median = 1099511627776    File mean = 127",
       "   std dev=1099511627649 range=1 [min=1099511627776 max=1099511627776]"},
      {"one count of 2^63: too wide for any spacing, cut with a mark", "DATA.BIN",
       make_counts([](int v) { return v == 0 ? uint64_t{1} << 63 : 0; }),
       "   9223372036854775808 characters in:  DATA.BIN",
       "   File mode = 0  (00 hex)     File median = 0     File mean = 0",
       "   std dev=576460752303423488 range=9223372036854775809 [min=0 max=9223372..."},
      {"a long name shows its end", "C:\\SOME\\DEEP\\DIRECTORY\\WITH\\A\\LONG\\PATH\\AND\\MORE\\LEVELS\\FILENAME.ENC",
       make_counts([k2_32](int) { return k2_32; }),
       "   1099511627776 characters in: ...H\\A\\LONG\\PATH\\AND\\MORE\\LEVELS\\FILENAME.ENC",
       "   File mode = 0  (00 hex)     File median = 4294967296     File mean = 127",
       "   std dev = 4294967169 range = 1 [ min = 4294967296 max = 4294967296 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Shot page = table_page(backend, c.name, c.counts);
    EXPECT_EQ(page.line(0), "   Reading the file ...  Calculating file statistics ...");
    EXPECT_EQ(page.line(1), "");
    EXPECT_EQ(page.line(2), kHeader);
    // The row labels stay at screen columns 4 and 5 whatever the widths.
    for (int r = 0; r < 16; ++r) EXPECT_EQ(page.text(4 + r, 4, 2), std::string(1, "0123456789ABCDEF"[r]) + "0") << r;
    EXPECT_EQ(page.line(19), c.characters);
    EXPECT_EQ(page.line(20), c.mode);
    EXPECT_EQ(page.line(21), c.spread);
    EXPECT_EQ(page.line(22), kTableRule);
  }
}

}  // namespace
