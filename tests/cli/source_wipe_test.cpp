// The check before --wipe-source wipes: an output gives its source back only
// when every byte, transformed back, matches and the lengths agree.
#include "cli/source_wipe.h"

#include <gtest/gtest.h>

#include <string>

#include "crypt/cipher.h"
#include "platform/host/host_files.h"
#include "support/temp_dir.h"

namespace {

// Ciphers the text in kCipherBlockBytes pieces, the last one shorter, because each piece's size is
// passed as an int16_t; 3 blocks plus 100 bytes takes four calls, the last of 100 bytes.
std::string made_from(std::string text, const TransformSettings& settings) {
  for (std::size_t at = 0; at < text.size(); at += kCipherBlockBytes) {
    const auto size = static_cast<int16_t>(std::min<std::size_t>(kCipherBlockBytes, text.size() - at));
    cipher_block(reinterpret_cast<uint8_t*>(text.data() + at), size, settings.key, settings.method, settings.mode);
  }
  return text;
}

TEST(SourceWipe, AnOutputGivesItsSourceBackOnlyWhenEveryByteMatches) {
  testsupport::TempDir dir;
  std::string source(3 * kCipherBlockBytes + 100, '\0');
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7 + i / 300);
  const TransformSettings settings{"a key", 5, 'E'};
  const std::string good = made_from(source, settings);
  std::string flipped = good;
  // Flips one bit inside the third block, so only one byte of the whole output differs.
  flipped[2 * kCipherBlockBytes + 5] ^= 1;
  const struct {
    const char* what;
    std::string output;
    TransformSettings settings;
    bool gives_back;
  } cases[] = {
      {"the output", good, settings, true},
      {"one byte changed", flipped, settings, false},
      {"one byte short", good.substr(0, good.size() - 1), settings, false},
      {"one byte more", good + "x", settings, false},
      {"one block short", good.substr(0, 3 * kCipherBlockBytes), settings, false},
      {"another method", made_from(source, TransformSettings{"a key", 4, 'E'}), settings, false},
      {"decrypting: the source is the output's input", source, TransformSettings{"a key", 5, 'D'}, false},
  };
  const std::string source_path = dir.write("source", source).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same output file is rewritten for each case and opened afresh, with the source, so each
    // check reads both files from their start.
    const std::string output_path = dir.write("output", c.output).string();
    host::Opened output = host::open_for_reading(output_path.c_str());
    host::Opened read_source = host::open_for_reading(source_path.c_str());
    int error = 0;
    EXPECT_EQ(output_gives_back_source(output.file, read_source.file, c.settings, error), c.gives_back);
    // A mismatch is answered with false and leaves error at 0; only a failed read is reported
    // through it.
    EXPECT_EQ(error, 0);
  }
  // Decrypting: the source was ciphertext, and the output the plain text.
  const std::string encrypted = dir.write("encrypted", good).string();
  const std::string plain = dir.write("plain", source).string();
  host::Opened output = host::open_for_reading(plain.c_str());
  host::Opened read_source = host::open_for_reading(encrypted.c_str());
  int error = 0;
  // Transforming the plain output back with method 5 gives the ciphertext in the source, so this
  // pairing matches.
  EXPECT_TRUE(output_gives_back_source(output.file, read_source.file, TransformSettings{"a key", 5, 'D'}, error));
  cipher_forget_keys();
}

}  // namespace
