#include "stats/file_stats.h"

#include <cstdio>

#include "platform/dos/dos_files.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/file_texts.h"
#include "state/help_location.h"
#include "stats/byte_stats.h"

namespace {

constexpr uint16_t kTableHelp[] = {300, 301, 302};
constexpr uint16_t kHistogramHelp = 310;

constexpr uint8_t kLineH = 205;       // double horizontal line
constexpr uint8_t kRuleEndLeft = 212;   // closing rules: single down, double left end
constexpr uint8_t kRuleEndRight = 190;
constexpr uint8_t kHeadLeft = 213;      // the histogram's heading rule
constexpr uint8_t kHeadRight = 184;
constexpr uint8_t kBarMark = 16;
constexpr uint8_t kBarEven = 178;
constexpr uint8_t kBarOdd = 176;

constexpr char kHexDigits[] = "0123456789ABCDEF";

using ull = unsigned long long;

// The title, framed as every title is, with the page's scale.
void set_scale_title(TextWindow& window, const char* text, uint64_t scale) {
  char title[80];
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

void show_table(const char* name, const ByteCounts& counts, const ByteFigures& figures) {
  const uint16_t label_attr = make_attribute(live_config.secondary_bg, live_config.main_text);
  win_printf("\n\n   ");
  win_printf_color(label_attr, "     0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F");
  for (int v = 0; v < kByteValues; ++v) {
    if (v % 16 == 0) {
      win_printf("\n   ");
      win_printf_color(label_attr, "%c0", kHexDigits[v / 16]);
    }
    win_printf("%4llu", static_cast<ull>(counts.counts[static_cast<std::size_t>(v)] / figures.table_scale));
  }
  win_printf("\n   %llu characters in:  %s", static_cast<ull>(counts.total), name);

  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", figures.mode);
  to_upper(hex);
  win_printf("\n   File mode = %u  (%s hex)     File median = %llu     File mean = %llu", figures.mode, hex,
             static_cast<ull>(figures.median), static_cast<ull>(figures.mean));
  win_printf("%s", figures.median_half ? " 1/2 " : "     ");
  win_printf("\n   File std dev = %llu     File range = %llu  [ min = %llu   max = %llu ]",
             static_cast<ull>(figures.std_dev), static_cast<ull>(figures.range), static_cast<ull>(figures.min_count),
             static_cast<ull>(figures.max_count));
  win_printf("\n ");
  put_rule(kRuleEndLeft, 17, " Press any key to display the histogram ", 17, kRuleEndRight);
}

void show_histogram(const HistogramBlocks& blocks) {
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
    win_printf("   %3d to %3d = %5llu   ", j * kValuesPerBlock, j * kValuesPerBlock + kValuesPerBlock - 1,
               static_cast<ull>(sum));
    win_putc(kBarMark);
    put_run(j % 2 == 0 ? kBarEven : kBarOdd, static_cast<int>(sum / blocks.scale));
    win_printf("\n");
  }
  win_printf("\n ");
  put_rule(kRuleEndLeft, 23, " Press any key to continue ", 23, kRuleEndRight);
}

// The two pages of an open file; the window is open and active.
void show_file(TextWindow& window, const char* name, const dos::File& file) {
  win_printf("   Reading the file ...");
  ByteCounts counts;
  // A read error ends the counting; the figures are those of what was read.
  (void)count_file(file, counts);
  win_printf("  Calculating file statistics ...");
  const ByteFigures figures = byte_figures(counts);

  set_scale_title(window, "Distribution by ASCII Order - Scale x", figures.table_scale);
  show_table(name, counts, figures);
  if (read_key() == keycode::esc) return;

  const HistogramBlocks blocks = histogram_blocks(counts);
  set_help_location({kHistogramHelp});
  set_scale_title(window, "Scaled Picture of Data in 16 Character Blocks - Scale x", blocks.scale);
  win_clear();
  show_histogram(blocks);
  read_key();
}

}  // namespace

void file_stats(const char* name) {
  const PopupGuard guard{kTableHelp[0], kTableHelp[1], kTableHelp[2]};
  ScopedWindow window;
  if (!window.create(WINDOW_PLAIN, 0, 0, 24, 79, make_attribute(live_config.alternate_bg, live_config.main_text),
                     FRAME_DOUBLE, make_attribute(live_config.alternate_bg, live_config.border_text)))
    return;
  win_open(window.get());
  set_scale_title(window.get(), "Distribution by ASCII Order - Scale x", 1);
  show_cursor(0);

  const dos::File file = dos::File::open(name, dos::Access::read);
  if (!file) {
    win_printf("\n Unable to open file %s\n", name);
    win_printf("\n\n Press any key to continue. ");
    read_key();
    return;
  }
  show_file(window.get(), name, file);
}
