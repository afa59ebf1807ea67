#include "stats/file_stats.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/dos/dos_files.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/popup_guard.h"
#include "screen/scoped_window.h"
#include "screen/video.h"
#include "screen/watched_work.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "state/help_page_ids.h"
#include "stats/byte_stats.h"
#include "stats/file_stats_pages.h"

namespace {

// A count that has run this long (in clock ticks of about 55 ms) shows how
// far it has got, and from then on that moves each time the screen is drawn.
constexpr uint32_t kQuietTicks = 9;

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
    if (size_ <= 0 || pc::bios_tick_count() - started_ < kQuietTicks) return;
    if (!shown_ || counted != last_counted_) show(counted);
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
    last_counted_ = counted;
  }

  TextWindow& window_;
  int64_t size_;
  int row_;
  int column_;
  uint32_t started_;
  uint64_t last_counted_ = 0;
  bool shown_ = false;
};

// The two pages of an open file; the window is open and active.
void show_file(TextWindow& window, const char* name, const dos::File& file) {
  win_printf("   Reading the file ...");
  ByteCounts counts;
  ReadingProgress progress(window, file.length64());
  std::atomic<uint64_t> counted{0};
  // The count runs on a thread of its own, so that the reading line moves
  // however slow the file, and Esc stops it at its next read; a read error
  // ends the counting, and the figures are those of what was read.
  const bool escaped = run_watched(
      [&](const StopRequest& stop) {
        (void)count_file(
            file, counts, [&](uint64_t total) { counted.store(total, std::memory_order_relaxed); }, &stop);
      },
      [&] { progress(counted.load(std::memory_order_relaxed)); });
  if (escaped) {
    // Nothing to show for a part of the file: back to the menu, as Esc at the table.
    win_printf("\n\n   Cancelled with Esc.  The file was not read to its end.");
    win_printf("\n\n Press any key to continue. ");
    read_key();
    return;
  }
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
