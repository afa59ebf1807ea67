#include "platform/pc/host_text.h"

#include <utility>

namespace pc {
namespace {

// Decodes one UTF-8 character at `at`; a byte that starts none gives
// U+FFFD and a length of 1.
char32_t decode(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++at;
    return 0xFFFD;
  }
  if (at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++at;
    return 0xFFFD;
  }
  at += length;
  return code;
}

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kCombining[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Characters that steer how a terminal lays out the text around them
// (direction overrides and isolates, invisible joiners and marks, line and
// paragraph separators, tags): a name could use them to show as another.
constexpr Range kLayoutControls[] = {
    {0x061C, 0x061C}, {0x200B, 0x200F}, {0x2028, 0x202E},   {0x2060, 0x206F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
};

bool in(const Range* begin, const Range* end, char32_t code) {
  for (const Range* r = begin; r != end; ++r)
    if (code >= r->first && code <= r->last) return true;
  return false;
}

// One character as shown: its UTF-8 and its stand-in cells.
struct Shown {
  std::string utf8;
  std::string stand_in;
};

std::vector<Shown> characters(std::string_view name) {
  std::vector<Shown> out;
  for (std::size_t at = 0; at < name.size();) {
    char32_t code = decode(name, at);
    // Nothing that would move the terminal's cursor or change its state.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0xFFFD ||
        in(std::begin(kLayoutControls), std::end(kLayoutControls), code))
      code = '?';
    const int width = column_width(code);
    if (width == 0) {
      if (out.empty()) {
        out.push_back({"?", "?"});
      } else {
        append_utf8(out.back().utf8, code);  // a mark goes with the character before it
      }
      continue;
    }
    Shown shown;
    append_utf8(shown.utf8, code);
    shown.stand_in.assign(static_cast<std::size_t>(width), code < 0x80 ? static_cast<char>(code) : '?');
    out.push_back(std::move(shown));
  }
  return out;
}

}  // namespace

int column_width(char32_t code) {
  if (in(std::begin(kCombining), std::end(kCombining), code)) return 0;
  if (in(std::begin(kWide), std::end(kWide), code)) return 2;
  return 1;
}

FittedText fit_host_text(std::string_view name, std::size_t room) {
  const std::vector<Shown> shown = characters(name);
  std::size_t total = 0;
  for (const Shown& s : shown) total += s.stand_in.size();
  FittedText fitted;
  if (total <= room) {
    for (const Shown& s : shown) {
      fitted.utf8 += s.utf8;
      fitted.stand_in += s.stand_in;
    }
    return fitted;
  }
  if (room == 0) return fitted;
  // The start and the end both tell a name: half the room each, "…" between.
  const std::size_t keep = room - 1;
  const std::size_t head_room = (keep + 1) / 2;
  const std::size_t tail_room = keep - head_room;
  std::size_t head = 0;
  std::size_t head_width = 0;
  while (head < shown.size() && head_width + shown[head].stand_in.size() <= head_room)
    head_width += shown[head++].stand_in.size();
  std::size_t tail = shown.size();
  std::size_t tail_width = 0;
  while (tail > head && tail_width + shown[tail - 1].stand_in.size() <= tail_room)
    tail_width += shown[--tail].stand_in.size();
  for (std::size_t i = 0; i < head; ++i) {
    fitted.utf8 += shown[i].utf8;
    fitted.stand_in += shown[i].stand_in;
  }
  fitted.utf8 += "\xE2\x80\xA6";
  fitted.stand_in += '\xFA';  // a middle dot where the screen cannot show the ellipsis
  for (std::size_t i = tail; i < shown.size(); ++i) {
    fitted.utf8 += shown[i].utf8;
    fitted.stand_in += shown[i].stand_in;
  }
  return fitted;
}

}  // namespace pc
