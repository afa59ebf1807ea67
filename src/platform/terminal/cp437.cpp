#include "platform/terminal/cp437.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace terminal {
namespace {

// A short initializer list would leave zeros at the end of the table unnoticed.
static_assert(kCp437ToUnicode[126] == U'~' && kCp437ToUnicode[127] == U'\u2302');
static_assert(kCp437ToUnicode[128] == U'\u00C7' && kCp437ToUnicode[176] == U'\u2591');
static_assert(kCp437ToUnicode[219] == U'\u2588' && kCp437ToUnicode[255] == U'\u00A0');

struct Reverse {
  char32_t code;
  uint8_t ch;
};

// Characters that keyboards produce for a code page 437 letter whose table
// form is a look-alike from another block (Greek beta for the sharp s, the
// micro sign's Greek twin, the ohm and n-ary sum signs, ...).
constexpr Reverse kAliases[] = {
    {U'\u03B2', 225}, {U'\u03BC', 230}, {U'\u2126', 234}, {U'\u2211', 228},
    {U'\u03D5', 237}, {U'\u2208', 238}, {U'\u03F5', 238},
};

// Everything outside printable ASCII (which maps to itself), sorted by code
// point for a binary search.
constexpr size_t kReverseCount = 31 + 129 + std::size(kAliases);

constexpr std::array<Reverse, kReverseCount> make_reverse() {
  std::array<Reverse, kReverseCount> table{};
  size_t n = 0;
  for (size_t c = 1; c < 256; ++c) {
    if (c >= 0x20 && c < 0x7F) continue;
    table[n++] = {kCp437ToUnicode[c], static_cast<uint8_t>(c)};
  }
  for (const Reverse& alias : kAliases) table[n++] = alias;
  std::sort(table.begin(), table.end(), [](const Reverse& a, const Reverse& b) { return a.code < b.code; });
  return table;
}

constexpr auto kReverse = make_reverse();

constexpr bool reverse_is_usable() {
  for (size_t i = 0; i < kReverse.size(); ++i) {
    if (kReverse[i].code >= 0x20 && kReverse[i].code < 0x7F) return false;  // would shadow ASCII
    if (i > 0 && kReverse[i - 1].code >= kReverse[i].code) return false;    // ambiguous
  }
  return true;
}
static_assert(reverse_is_usable());

// ASCII stand-ins for the control-range glyphs 0-31 and for 128-255.
constexpr std::string_view kAsciiLow = " oo*****#o#????*><|!PS-|^v><L-^v";
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>"
    "###|++++++|+++++"
    "++++-++++++++-++"
    "+++++++++++#####"
    "aBGpSsutFOOd?fen"
    "=+><?\?/~o..vn2# ";
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// Box pieces 179-218 by the directions they join, single and double alike:
// 'x' vertical, 'q' horizontal, 'l' 'k' 'm' 'j' corners, 't' 'u' 'v' 'w' tees, 'n' cross.
constexpr std::string_view kAcsBox = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(kAcsBox.size() == 218 - 179 + 1);

}  // namespace

uint8_t cp437_from_unicode(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                             [](const Reverse& entry, char32_t code) { return entry.code < code; });
  return it != kReverse.end() && it->code == c ? it->ch : 0;
}

char cp437_ascii_fallback(uint8_t ch) {
  if (ch < 0x20) return kAsciiLow[ch];
  if (ch < 0x7F) return static_cast<char>(ch);
  if (ch == 0x7F) return '?';
  return kAsciiHigh[ch - 0x80u];
}

char cp437_acs_letter(uint8_t ch) {
  if (ch >= 176 && ch <= 178) return 'a';  // shades: the checkerboard
  if (ch >= 179 && ch <= 218) return kAcsBox[ch - 179u];
  if (ch == 219) return '0';  // full block
  return 0;
}

}  // namespace terminal
