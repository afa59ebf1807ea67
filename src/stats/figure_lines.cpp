#include "stats/figure_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/pc/fixed_text.h"

namespace {

using ull = unsigned long long;

constexpr int kIndent = 3;
constexpr int kWidestGap = 5;  // the widest written spacing between two fields
constexpr std::string_view kLongLabelWord = "File ";
constexpr std::string_view kEllipsis = "...";

// A line being put together, longer than the room so that its length tells
// whether it fits; what would run past the buffer is cut.
struct Draft {
  char text[160] = {};
  std::size_t length = 0;

  void add(std::string_view part) {
    const std::size_t n = std::min(part.size(), sizeof text - 1 - length);
    std::memcpy(text + length, part.data(), n);
    length += n;
    text[length] = '\0';
  }
  void blanks(int count) {
    for (int i = 0; i < count; ++i) add(" ");
  }
};

// One figure and its label ("File median = 12"), or a bare text.
struct Field {
  int gap;                 // blanks written before it; the first field's are the indent
  std::string_view open;   // "[" before the label, or nothing
  std::string_view label;  // empty for a bare text
  std::string_view value;
  std::string_view close;  // "]" after the value, or nothing
};

// How tightly a line is set.
struct Setting {
  int widest_gap;     // no gap between two fields is wider
  bool short_labels;  // "median" for "File median"
  bool tight;         // "median=12" and "[min=0" for "median = 12" and "[ min = 0"
};

void add_field(Draft& line, const Field& field, const Setting& setting) {
  const std::string_view blank = setting.tight ? "" : " ";
  if (!field.open.empty()) {
    line.add(field.open);
    line.add(blank);
  }
  if (!field.label.empty()) {
    std::string_view label = field.label;
    if (setting.short_labels && label.starts_with(kLongLabelWord)) label.remove_prefix(kLongLabelWord.size());
    line.add(label);
    line.add(setting.tight ? "=" : " = ");
  }
  line.add(field.value);
  if (!field.close.empty()) {
    line.add(blank);
    line.add(field.close);
  }
}

Draft set_line(std::span<const Field> fields, const Setting& setting) {
  Draft line;
  line.blanks(kIndent);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.blanks(std::min(fields[i].gap, setting.widest_gap));
    add_field(line, fields[i], setting);
  }
  return line;
}

// The fields set as loosely as the room allows: the written spacing first,
// then ever narrower gaps, then short labels, then no blanks around "=".
// When not even that fits, the tightest line is cut at the room and ends in
// "...", so that a figure cut short is not taken for a smaller one.
void lay_out(std::span<const Field> fields, FigureLine& out) {
  constexpr auto room = static_cast<std::size_t>(kFigureLineRoom);
  Draft line;
  auto fits = [&](const Setting& setting) {
    line = set_line(fields, setting);
    return line.length <= room;
  };
  bool done = false;
  for (int gap = kWidestGap; gap >= 1 && !done; --gap) done = fits({gap, false, false});
  if (!done) done = fits({1, true, false});
  if (!done && !fits({1, true, true}))
    std::memcpy(line.text + room - kEllipsis.size(), kEllipsis.data(), kEllipsis.size());
  copy_text(out.text, line.text);
}

// "   N characters in:  NAME": the gap before the name narrows to one, then
// the name gives up its beginning.
void lay_out_characters(const char* name, uint64_t total, FigureLine& out) {
  char count[48];
  std::snprintf(count, sizeof count, "%llu characters in:", static_cast<ull>(total));
  Draft line;
  line.blanks(kIndent);
  line.add(count);
  const std::string_view whole_name = name;
  line.blanks(line.length + 2 + whole_name.size() <= static_cast<std::size_t>(kFigureLineRoom) ? 2 : 1);
  const std::size_t room = static_cast<std::size_t>(kFigureLineRoom) - line.length;
  if (whole_name.size() <= room) {
    line.add(whole_name);
  } else {
    line.add(kEllipsis);
    line.add(whole_name.substr(whole_name.size() - (room - kEllipsis.size())));
  }
  copy_text(out.text, line.text);
}

struct Number {
  char text[32];
};

Number number(uint64_t value, const char* suffix = "") {
  Number n;
  std::snprintf(n.text, sizeof n.text, "%llu%s", static_cast<ull>(value), suffix);
  return n;
}

}  // namespace

FigureLines figure_lines(const char* name, const ByteCounts& counts, const ByteFigures& figures) {
  FigureLines lines{};
  lay_out_characters(name, counts.total, lines.characters);

  // The half of the median stands after the mean, at the end of the line.
  const Number mode = number(figures.mode);
  char hex[16];
  std::snprintf(hex, sizeof hex, "(%02X hex)", figures.mode);
  const Number median = number(figures.median);
  const Number mean = number(figures.mean, figures.median_half ? " 1/2" : "");
  const Field mode_fields[] = {
      {0, "", "File mode", mode.text, ""},
      {2, "", "", hex, ""},
      {5, "", "File median", median.text, ""},
      {5, "", "File mean", mean.text, ""},
  };
  lay_out(mode_fields, lines.mode);

  const Number std_dev = number(figures.std_dev);
  const Number range = number(figures.range);
  const Number min = number(figures.min_count);
  const Number max = number(figures.max_count);
  const Field spread_fields[] = {
      {0, "", "File std dev", std_dev.text, ""},
      {5, "", "File range", range.text, ""},
      {2, "[", "min", min.text, ""},
      {3, "", "max", max.text, "]"},
  };
  lay_out(spread_fields, lines.spread);
  return lines;
}
