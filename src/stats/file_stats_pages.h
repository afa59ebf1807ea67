#pragma once
// The two pages of FileStat, drawn into its full-screen window, which is open
// and active: the table of counts with the figures below the reading line,
// and the histogram on a cleared window. Each sets the window's title with
// the page's scale.
#include "screen/window.h"
#include "stats/byte_stats.h"

// The first page's title, with the scale of its counts.
void set_table_title(TextWindow& window, uint64_t scale);
void show_count_table(TextWindow& window, const char* name, const ByteCounts& counts, const ByteFigures& figures);
void show_histogram(TextWindow& window, const HistogramBlocks& blocks);
