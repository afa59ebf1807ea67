#include "app/title_logo.h"

#include <string_view>

namespace {

constexpr int kGlyphRows = 7;
constexpr int kLetterGap = 2;
constexpr int kInteriorWidth = 78;

struct Glyph {
  char letter;
  std::array<std::string_view, kGlyphRows> rows;
};

// '#' marks a block. Each letter's rows have the same width.
constexpr Glyph kFont[] = {
    {'C', {" ##### ", "##   ##", "##     ", "##     ", "##     ", "##   ##", " ##### "}},
    {'L', {"##     ", "##     ", "##     ", "##     ", "##     ", "##     ", "#######"}},
    {'O', {" ##### ", "##   ##", "##   ##", "##   ##", "##   ##", "##   ##", " ##### "}},
    {'A', {"  ###  ", " ## ## ", "##   ##", "##   ##", "#######", "##   ##", "##   ##"}},
    {'K', {"##   ##", "##  ## ", "## ##  ", "####   ", "## ##  ", "##  ## ", "##   ##"}},
    {'B', {"###### ", "##   ##", "##   ##", "###### ", "##   ##", "##   ##", "###### "}},
    {'X', {"##   ##", " ## ## ", "  ###  ", "  ###  ", "  ###  ", " ## ## ", "##   ##"}},
    {'I', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "######"}},
    {'T', {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "  ##  "}},
    {'E', {"#######", "##     ", "##     ", "#####  ", "##     ", "##     ", "#######"}},
};

const Glyph& glyph(char letter) {
  for (const Glyph& g : kFont)
    if (g.letter == letter) return g;
  // A letter missing from the font is drawn as the first glyph, 'C'.
  return kFont[0];
}

// One word in block letters, centred in the interior, trailing blanks cut.
std::array<std::string, kGlyphRows> render_word(std::string_view word) {
  std::array<std::string, kGlyphRows> rows;
  for (size_t i = 0; i < word.size(); ++i) {
    const Glyph& g = glyph(word[i]);
    for (int r = 0; r < kGlyphRows; ++r) {
      // Letters are joined by two blanks, so CLOAKBOX is 8 glyphs of 7 columns plus 7 gaps, 70
      // wide.
      if (i > 0) rows[static_cast<size_t>(r)].append(kLetterGap, ' ');
      rows[static_cast<size_t>(r)].append(g.rows[static_cast<size_t>(r)]);
    }
  }
  // Centred on the width of row 0, since every row is equally wide. CLOAKBOX gets (78 - 70) / 2 =
  // 4 blanks, and LITE (7+6+6+7 plus 3 gaps, 32 wide) gets 23.
  size_t indent = (kInteriorWidth - rows[0].size()) / 2;
  for (std::string& row : rows) {
    // '#' becomes byte 0xDB, the full block; every other character becomes a blank.
    for (char& c : row) c = c == '#' ? '\xDB' : ' ';
    row.insert(0, indent, ' ');
    row.erase(row.find_last_not_of(' ') + 1);
  }
  return rows;
}

std::array<std::string, kLogoLines> build_logo() {
  std::array<std::string, kLogoLines> logo;
  auto top = render_word("CLOAKBOX");
  auto bottom = render_word("LITE");
  for (int r = 0; r < kGlyphRows; ++r) {
    logo[static_cast<size_t>(r)] = top[static_cast<size_t>(r)];
    logo[static_cast<size_t>(r + kGlyphRows + 1)] = bottom[static_cast<size_t>(r)];
  }
  return logo;
}

}  // namespace

const std::array<std::string, kLogoLines>& title_logo() {
  static const std::array<std::string, kLogoLines> logo = build_logo();
  return logo;
}
