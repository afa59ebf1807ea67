#pragma once
// The three lines of figures under FileStat's table of counts, laid out so
// that none reaches the window's edge, where it would wrap and push every
// row below it down.
//
// The written texts and spacing stand for figures that fit. Wider figures
// (64-bit counts of huge files) take room from the spacing first: the blanks
// between the fields shrink, down to one each; then the labels lose their
// word "File"; then the blanks around each "=" go. Figures too wide even for
// that (a petabyte and more of one byte value) are cut at the edge, ending in
// "...". A long file name shows its end, after "...".
#include "stats/byte_stats.h"

// The interior is 78 columns; a character in the last one moves the cursor to
// the next line, so a line followed by a line feed keeps to 77.
inline constexpr int kFigureLineRoom = 77;

struct FigureLine {
  char text[kFigureLineRoom + 1];
};

struct FigureLines {
  FigureLine characters;  // "   N characters in:  NAME"
  FigureLine mode;        // mode, median and mean
  FigureLine spread;      // std dev, range, min and max
};

FigureLines figure_lines(const char* name, const ByteCounts& counts, const ByteFigures& figures);
