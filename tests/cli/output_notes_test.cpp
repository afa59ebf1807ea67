// Where the note of a doubtful decrypt says the method came from, and that
// it is said only for a decrypt whose output does not look like a file.
#include "cli/output_notes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "crypt/cipher.h"
#include "crypt/decrypt_check.h"

namespace {

TEST(OutputNotes, MethodOrigin) {
  CommandLine line;
  EXPECT_EQ(method_origin(line, nullptr), "the built-in default");
  EXPECT_EQ(method_origin(line, "CLKBX.CNF"), "from ./CLKBX.CNF");
  EXPECT_EQ(method_origin(line, "conf/mine.cnf"), "from conf/mine.cnf");
  line.method = 3;
  EXPECT_EQ(method_origin(line, "CLKBX.CNF"), "from --method");
}

TEST(OutputNotes, DoubtfulDecryptIsNamedOnlyWhenDecrypting) {
  // A text encrypted with method 3, decrypted with method 1.
  std::string text;
  for (int i = 0; i < 100; ++i)
    text += "The key of every file is the same, which method " + std::to_string(i) + " asks for.\n";
  std::vector<uint8_t> bytes(text.begin(), text.end());
  cipher_block(bytes.data(), static_cast<int16_t>(bytes.size()), "tiger7", 3, 'E');
  cipher_block(bytes.data(), static_cast<int16_t>(bytes.size()), "tiger7", 1, 'D');
  OutputSample sample(kDecryptSampleBytes);
  sample.take(0, bytes.data(), bytes.size());
  std::ostringstream err;
  EXPECT_FALSE(note_doubtful_decrypt(sample, {"tiger7", 1, 'E'}, "'out'", "from --method", err));
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(note_doubtful_decrypt(sample, {"tiger7", 1, 'D'}, "'out'", "from --method", err));
  EXPECT_EQ(err.str(),
            "clkbx: 'out' does not look like a decrypted file: wrong key or method? (method 1, from --method)\n");
}

}  // namespace
