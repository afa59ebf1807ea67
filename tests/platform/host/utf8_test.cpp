// Strict UTF-8: what the decoder takes as a character and what it refuses.
#include "platform/host/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, StrictDecoding) {
  const struct {
    std::string bytes;
    std::size_t length;  // 0: not UTF-8
    char32_t code;
  } cases[] = {
      {"A", 1, U'A'},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC0\x80", 0, 0},          // overlong NUL
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // surrogates
      {"\xED\xBF\xBF", 0, 0},
      {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\x80", 0, 0},          // a continuation byte alone
      {"\xE2\x82", 0, 0},      // cut short
      {"\xE2\x28\xA1", 0, 0},  // a bad continuation
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(host::utf8_decode(c.bytes, code), c.length) << c.bytes;
    if (c.length > 0) {
      EXPECT_EQ(code, c.code) << c.bytes;
      std::string encoded;
      host::append_utf8(encoded, code);
      EXPECT_EQ(encoded, c.bytes);
    }
  }
}

}  // namespace
