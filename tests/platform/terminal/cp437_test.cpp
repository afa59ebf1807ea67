/*
 * Tests the CP437 tables: each code's Unicode form and the way back, the glyphs of chosen codes,
 * the printable ASCII fallback and the terminal line-drawing letters. kCp437ToUnicode is indexed
 * by code, and cp437_from_unicode reverses it, giving 0 for a character that has no code.
 */
#include "platform/terminal/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, EveryCharacterFrom1To255HasItsOwnUnicodeFormAndComesBack) {
  std::set<char32_t> seen;
  // Codes 1 to 255 must map to distinct characters that each map back to their own code, so the
  // table is one-to-one over that range.
  for (unsigned c = 1; c < 256; ++c) {
    char32_t u = terminal::kCp437ToUnicode[c];
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " shares its form";
    EXPECT_EQ(terminal::cp437_from_unicode(u), c) << "code " << c;
  }
  // Code 0 shares its blank with 32, so it is left out of the one-to-one check, and a typed blank
  // gives 32.
  EXPECT_EQ(terminal::kCp437ToUnicode[0], U' ');  // byte 0 shows as a blank; typing a blank gives 32
  EXPECT_EQ(terminal::cp437_from_unicode(U' '), 32);
}

TEST(Cp437, GlyphsOfControlRangeAndGraphics) {
  struct Case {
    unsigned code;
    char32_t unicode;
  };
  // clang-format off
  const Case cases[] = {
      {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},   {13, U'\u266A'},
      {16, U'\u25BA'},  {17, U'\u25C4'},  {22, U'\u25AC'},  {24, U'\u2191'},  {27, U'\u2190'},
      {30, U'\u25B2'},  {31, U'\u25BC'},  {127, U'\u2302'}, {128, U'\u00C7'}, {129, U'\u00FC'},
      {130, U'\u00E9'}, {158, U'\u20A7'}, {176, U'\u2591'}, {177, U'\u2592'}, {178, U'\u2593'},
      {186, U'\u2551'}, {187, U'\u2557'}, {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'},
      {205, U'\u2550'}, {219, U'\u2588'}, {225, U'\u00DF'}, {230, U'\u00B5'}, {254, U'\u25A0'},
      {255, U'\u00A0'},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(terminal::kCp437ToUnicode[c.code], c.unicode) << "code " << c.code;
}

TEST(Cp437, FromUnicodeKeepsAsciiAndRefusesWhatHasNoForm) {
  // Printable ASCII maps to itself.
  for (char32_t c = 0x20; c < 0x7F; ++c) EXPECT_EQ(terminal::cp437_from_unicode(c), c);
  // Controls, C1 characters, characters with no CP437 code and values past U+10FFFF all give 0,
  // the value for no code.
  for (char32_t c : {U'\0', U'\x01', U'\x1B', U'\x1F', U'\x7F', U'\u0080', U'\u009B', U'\u00A4', U'\u20AC', U'\uFFFD',
                     U'\U0001F600', char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
    EXPECT_EQ(terminal::cp437_from_unicode(c), 0) << std::hex << static_cast<uint32_t>(c);
  }
  // Look-alikes keyboards type for the Greek-looking letters.
  EXPECT_EQ(terminal::cp437_from_unicode(U'\u03B2'), 225);
  EXPECT_EQ(terminal::cp437_from_unicode(U'\u03BC'), 230);
}

TEST(Cp437, AsciiFallbackIsAlwaysPrintable) {
  // Every byte, controls and graphics alike, must fall back to a character from 0x20 to 0x7E, and
  // printable ASCII to itself.
  for (unsigned c = 0; c < 256; ++c) {
    char a = terminal::cp437_ascii_fallback(static_cast<uint8_t>(c));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << c;
    if (c >= 0x20 && c < 0x7F) {
      EXPECT_EQ(a, static_cast<char>(c));
    }
  }
  // Among the cases, shades and the full block fall back to '#', and the box pieces to '+', '-' or
  // '|'.
  struct Case {
    uint8_t code;
    char ascii;
  };
  // clang-format off
  const Case cases[] = {
      {0, ' '},   {255, ' '}, {130, 'e'}, {128, 'C'}, {154, 'U'}, {164, 'n'}, {176, '#'}, {177, '#'},
      {178, '#'}, {219, '#'}, {16, '>'},  {17, '<'},  {24, '^'},  {25, 'v'},  {26, '>'},  {27, '<'},
      {30, '^'},  {31, 'v'},  {201, '+'}, {187, '+'}, {205, '-'}, {196, '-'}, {186, '|'}, {179, '|'},
      {197, '+'}, {241, '+'}, {171, '?'}, {127, '?'},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(terminal::cp437_ascii_fallback(c.code), c.ascii) << "code " << int{c.code};
}

// cp437_acs_letter gives the letter a terminal's line-drawing set uses for a box or block
// character, or 0 where there is none; double and mixed lines take the single-line piece of the
// same shape.
TEST(Cp437, AcsLettersForBoxAndBlockCharacters) {
  struct Case {
    uint8_t code;
    char letter;
  };
  // clang-format off
  const Case cases[] = {
      // single lines
      {218, 'l'}, {191, 'k'}, {192, 'm'}, {217, 'j'}, {196, 'q'}, {179, 'x'},
      {195, 't'}, {180, 'u'}, {193, 'v'}, {194, 'w'}, {197, 'n'},
      // double lines (window frames) fall back to the single pieces
      {201, 'l'}, {187, 'k'}, {200, 'm'}, {188, 'j'}, {205, 'q'}, {186, 'x'},
      {204, 't'}, {185, 'u'}, {202, 'v'}, {203, 'w'}, {206, 'n'},
      // mixed single and double
      {213, 'l'}, {214, 'l'}, {183, 'k'}, {184, 'k'}, {211, 'm'}, {212, 'm'}, {189, 'j'}, {190, 'j'},
      {198, 't'}, {199, 't'}, {181, 'u'}, {182, 'u'}, {207, 'v'}, {208, 'v'}, {209, 'w'}, {210, 'w'},
      {215, 'n'}, {216, 'n'},
      // shades and the full block
      {176, 'a'}, {177, 'a'}, {178, 'a'}, {219, '0'},
      // everything else has none
      {0, 0}, {'A', 0}, {16, 0}, {175, 0}, {220, 0}, {223, 0}, {254, 0}, {255, 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(terminal::cp437_acs_letter(c.code), c.letter) << "code " << int{c.code};
}

}  // namespace
