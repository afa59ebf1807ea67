#include "stats/file_stats.h"

#include <algorithm>
#include <cstdint>

#include "platform/dos/dos_files.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"
#include "stats/byte_stats.h"
#include "stats/file_stats_pages.h"

namespace {

// A count that has run this long shows how far it has got, and then redraws
// that a few times a second (in clock ticks of about 55 ms).
constexpr uint32_t kQuietTicks = 9;
constexpr uint32_t kProgressEveryTicks = 4;

// How far a long count has got, as a share of the file's size, written just
// after the reading line's text, so that nothing after it moves.
class ReadingProgress {
 public:
  ReadingProgress(TextWindow& window, int64_t size)
      : window_(window),
        size_(size),
        row_(window.cursor_row),
        column_(window.cursor_column),
        started_(pc::bios_tick_count()) {}

  void operator()(uint64_t counted) {
    const uint32_t now = pc::bios_tick_count();
    if (size_ <= 0 || now - started_ < kQuietTicks) return;
    if (shown_ && now - last_shown_ < kProgressEveryTicks) return;
    show(counted);
    last_shown_ = now;
  }

  // Once a share has been shown, the last one stands when the count is over.
  void finish(uint64_t counted) {
    if (shown_) show(counted);
  }

 private:
  void show(uint64_t counted) {
    const double share = static_cast<double>(counted) / static_cast<double>(size_);
    const int percent = static_cast<int>(std::min(share, 1.0) * 100.0);
    win_goto(&window_, row_, column_);
    win_printf("%4d%%", percent);
    shown_ = true;
    pc::present();
  }

  TextWindow& window_;
  int64_t size_;
  int row_;
  int column_;
  uint32_t started_;
  uint32_t last_shown_ = 0;
  bool shown_ = false;
};

// The two pages of an open file; the window is open and active.
void show_file(TextWindow& window, const char* name, const dos::File& file) {
  win_printf("   Reading the file ...");
  // The window and its line are on the terminal before a long count starts.
  pc::present();
  ByteCounts counts;
  ReadingProgress progress(window, file.length64());
  // A read error ends the counting; the figures are those of what was read.
  (void)count_file(file, counts, [&](uint64_t counted) { progress(counted); });
  progress.finish(counts.total);
  win_printf("  Calculating file statistics ...");
  const ByteFigures figures = byte_figures(counts);

  show_count_table(window, name, counts, figures);
  if (read_key() == keycode::esc) return;

  set_help_location({kHelpHistogram});
  show_histogram(window, histogram_blocks(counts));
  read_key();
}

}  // namespace

void file_stats(const char* name) {
  const PopupGuard guard{kHelpStatsTable, kHelpStatsFigures, kHelpStatsReading};
  ScopedWindow window;
  if (!window.create(WINDOW_PLAIN, 0, 0, 24, 79, make_attribute(live_config.alternate_bg, live_config.main_text),
                     FRAME_DOUBLE, make_attribute(live_config.alternate_bg, live_config.border_text)))
    return;
  win_open(window.get());
  set_table_title(window.get(), 1);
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
