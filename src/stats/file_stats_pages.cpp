/*
 * Draws the two FileStat pages into the open window from counts, figures and blocks the caller has
 * already computed. show_count_table writes the 16-by-16 grid of counts, the three figure lines
 * from figure_lines and a closing rule. show_histogram clears the window and writes one bar per
 * block of 16 values. Each page first sets its title through set_scale_title, with its own scale,
 * and put_run and put_rule build the rules from repeated characters.
 */
#include "stats/file_stats_pages.h"

#include <cstdio>
#include <initializer_list>

#include "screen/video.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "stats/figure_lines.h"

namespace {

constexpr uint8_t kLineH = 205;        // double horizontal line
constexpr uint8_t kRuleEndLeft = 212;  // closing rules: single down, double left end
constexpr uint8_t kRuleEndRight = 190;
constexpr uint8_t kHeadLeft = 213;  // the histogram's heading rule
constexpr uint8_t kHeadRight = 184;
constexpr uint8_t kBarMark = 16;
constexpr uint8_t kBarEven = 178;
constexpr uint8_t kBarOdd = 176;

constexpr char kHexDigits[] = "0123456789ABCDEF";

using ull = unsigned long long;

// The title, framed as every title is, with the page's scale.
void set_scale_title(TextWindow& window, const char* text, uint64_t scale) {
  char title[80];
  // snprintf cuts a title longer than 79 characters instead of overrunning the buffer.
  std::snprintf(title, sizeof title, "%c %s%llu %c", TITLE_OPEN, text, static_cast<ull>(scale), TITLE_CLOSE);
  win_set_title(window, TITLE_TOP_CENTER, title);
}

void put_run(uint8_t character, int count) {
  for (int i = 0; i < count; ++i) win_putc(character);
}

// A line of double rule with a text in its middle.
void put_rule(uint8_t left, int left_run, const char* text, int right_run, uint8_t right) {
  win_putc(left);
  put_run(kLineH, left_run);
  win_printf("%s", text);
  put_run(kLineH, right_run);
  win_putc(right);
}

}  // namespace

void set_table_title(TextWindow& window, uint64_t scale) {
  set_scale_title(window, "Distribution by ASCII Order - Scale x", scale);
}

void show_count_table(TextWindow& window, const char* name, const ByteCounts& counts, const ByteFigures& figures) {
  set_table_title(window, figures.table_scale);
  const uint16_t label_attr = make_attribute(live_config.secondary_bg, live_config.main_text);
  win_printf("\n\n   ");
  win_printf_color(label_attr, "     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
  for (int v = 0; v < kByteValues; ++v) {
    // A new row every 16 values, labelled by the high hex digit: v = 160 gives "A0".
    if (v % 16 == 0) {
      win_printf("\n   ");
      win_printf_color(label_attr, "%c0", kHexDigits[v / 16]);
    }
    // table_scale keeps every quotient within four digits, so each cell stays four columns wide; a
    // largest count of 12345 gives scale 100 and 123.
    win_printf("%4llu", static_cast<ull>(counts.counts[static_cast<std::size_t>(v)] / figures.table_scale));
  }
  const FigureLines lines = figure_lines(name, counts, figures);
  for (const FigureLine* line : {&lines.characters, &lines.mode, &lines.spread}) win_printf("\n%s", line->text);
  win_printf("\n ");
  // 1 + 1 + 17 + 40 + 17 + 1 = 77 columns, the figure lines' room.
  put_rule(kRuleEndLeft, 17, " Press any key to display the histogram ", 17, kRuleEndRight);
}

void show_histogram(TextWindow& window, const HistogramBlocks& blocks) {
  set_scale_title(window, "Scaled Picture of Data in 16 Character Blocks - Scale x", blocks.scale);
  win_clear();
  win_printf("\n");
  put_rule(kHeadLeft, 30, " Histogram ", 34, kHeadRight);
  win_printf("\n\n  ASCII Value   #Occured         10        20        30        40       50");
  win_printf("\n  ");
  put_run(kLineH, 11);
  win_printf("   ");
  put_run(kLineH, 8);
  win_printf("     .    .    .    .    .    .    .    .    .   .");
  win_printf("\n");
  for (int j = 0; j < kHistogramBlocks; ++j) {
    const uint64_t sum = blocks.sums[static_cast<std::size_t>(j)];
    // Sums over five digits widen the line; histogram_blocks shortens longest_bar to make up for
    // it.
    win_printf("   %3d to %3d = %5llu   ", j * kValuesPerBlock, j * kValuesPerBlock + kValuesPerBlock - 1,
               static_cast<ull>(sum));
    win_putc(kBarMark);
    // scale = largest / (longest_bar + 1) + 1 bounds every bar: largest 5000 and bar 49 give scale
    // 101 and a bar of 49.
    put_run(j % 2 == 0 ? kBarEven : kBarOdd, static_cast<int>(sum / blocks.scale));
    win_printf("\n");
  }
  win_printf("\n ");
  put_rule(kRuleEndLeft, 23, " Press any key to continue ", 23, kRuleEndRight);
}
