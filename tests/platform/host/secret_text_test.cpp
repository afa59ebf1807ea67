// Texts that hold secrets: bounded, always NUL-terminated, and cleared.
#include "platform/host/secret_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(SecretText, HoldsAnyByteUpToItsCapacityAndRefusesMore) {
  host::SecretText<4> text;
  // The embedded NUL counts as an ordinary byte, and all four bytes fit.
  for (const char c : std::string("a\0bc", 4)) EXPECT_TRUE(text.push_back(c));
  EXPECT_FALSE(text.push_back('d'));
  EXPECT_EQ(text, std::string_view("a\0bc", 4));
  // The terminator sits at index 4, one past the capacity.
  EXPECT_EQ(text.c_str()[4], '\0');
  text.pop_back();
  EXPECT_EQ(text, std::string_view("a\0b", 3));
  EXPECT_EQ(text.c_str()[3], '\0');

  // A longer text is cut down to the capacity.
  text.assign("longer than four");
  EXPECT_EQ(text, "long");
  // This copy is taken before the clear and still holds "long" afterwards.
  const host::SecretText<4> copy = text;
  text.clear();
  EXPECT_TRUE(text.empty());
  // Clearing zeroes all five bytes, the terminator's slot included.
  EXPECT_EQ(std::memcmp(text.c_str(), "\0\0\0\0\0", 5), 0);
  EXPECT_EQ(copy, "long");
}

TEST(SecretText, ScopedClearZeroesTheRecordWhenTheScopeEnds) {
  char record[16];
  std::memset(record, 'k', sizeof record);
  {
    // Clears all 16 bytes when it leaves scope, and not before.
    const host::ScopedClear clear(record, sizeof record);
    EXPECT_EQ(record[15], 'k');
  }
  EXPECT_EQ(std::memcmp(record, std::string(16, '\0').data(), sizeof record), 0);
}

}  // namespace
