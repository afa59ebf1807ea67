// The look at a decrypt's output: the right key never draws the note, a wrong
// key or method does for text and data of any structure, every method
// included, and random bytes, which decrypt to random bytes under any key,
// draw none. The files are made here: generated text in two scripts, a
// program-like file of headers, zero runs and small numbers, random bytes.
#include "crypt/decrypt_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypt/cipher.h"
#include "crypt/decrypt_check_signs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sentences of common words, with capitals, punctuation and line ends.
Bytes prose(std::size_t size, uint32_t seed) {
  static constexpr std::array<const char*, 24> kWords = {"the",   "of",     "and",     "a",      "to",      "in",
                                                         "is",    "you",    "that",    "it",     "file",    "key",
                                                         "which", "method", "from",    "every",  "block",   "under",
                                                         "data",  "screen", "program", "output", "decrypt", "was"};
  std::mt19937 random(seed);
  std::string text;
  bool capital = true;
  while (text.size() < size) {
    std::string word = kWords[random() % kWords.size()];
    if (capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += word;
    capital = random() % 9 == 0;
    text += capital ? (random() % 5 == 0 ? ".\n" : ". ") : (random() % 11 == 0 ? ", " : " ");
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// Russian words in UTF-8: two bytes a letter.
Bytes cyrillic(std::size_t size, uint32_t seed) {
  static constexpr std::array<const char*, 8> kWords = {"\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb",  // файл
                                                        "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87",  // ключ
                                                        "\xd0\xb8",
                                                        "\xd0\xbd\xd0\xb5",
                                                        "\xd0\xb4\xd0\xb0\xd0\xbd\xd0\xbd\xd1\x8b\xd0\xb5",
                                                        "\xd0\xbc\xd0\xb5\xd1\x82\xd0\xbe\xd0\xb4",
                                                        "\xd1\x8d\xd0\xba\xd1\x80\xd0\xb0\xd0\xbd",
                                                        "\xd0\xb1\xd0\xbb\xd0\xbe\xd0\xba"};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += std::string(kWords[random() % kWords.size()]) + (random() % 10 ? " " : ".\n");
  text.resize(size);
  while (!text.empty() && (static_cast<uint8_t>(text.back()) & 0xc0) == 0x80) text.pop_back();
  while (!text.empty() && static_cast<uint8_t>(text.back()) >= 0xc0) text.pop_back();
  return Bytes(text.begin(), text.end());
}

// A program-like file: its signature, then headers of small numbers, runs
// of zeros and tables of addresses.
Bytes program_like(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0};
  while (bytes.size() < size) {
    switch (random() % 3) {
      case 0: bytes.insert(bytes.end(), 16 + random() % 200, 0); break;
      case 1:
        for (int i = 0; i < 16; ++i) {
          const uint32_t address = 0x401000 + random() % 0x4000;
          for (int b = 0; b < 8; ++b) bytes.push_back(b < 3 ? static_cast<uint8_t>(address >> (8 * b)) : uint8_t{0});
        }
        break;
      default:
        for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<uint8_t>(random() % 8 == 0 ? 0x48 : random() % 16));
    }
  }
  bytes.resize(size);
  return bytes;
}

Bytes random_bytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

void cipher_file(Bytes& data, const char* key, int method, char mode) {
  for (std::size_t at = 0; at < data.size(); at += 16384) {
    const std::size_t n = std::min<std::size_t>(16384, data.size() - at);
    cipher_block(data.data() + at, static_cast<int16_t>(n), key, static_cast<CipherMethod>(method), mode);
  }
}

DecryptCheck check_after(const Bytes& plain, const char* key, int method, const char* with_key, int with_method) {
  Bytes data = plain;
  cipher_file(data, key, method, 'E');
  cipher_file(data, with_key, with_method, 'D');
  return check_decrypt_output(data.data(), data.size(), with_key, static_cast<CipherMethod>(with_method));
}

struct Plain {
  const char* what;
  Bytes bytes;
};

std::vector<Plain> structured_files() {
  return {{"prose 3000", prose(3000, 1)},          {"prose 40000", prose(40000, 2)},
          {"cyrillic 5000", cyrillic(5000, 3)},    {"cyrillic 70000", cyrillic(70000, 4)},
          {"program 6000", program_like(6000, 5)}, {"program 50000", program_like(50000, 6)}};
}

constexpr std::array<const char*, 3> kKeys = {"tiger7", "Blue Lagoon 1987", "correct horse battery staple"};

std::string one_off(const char* key) {
  std::string off = key;
  off[off.size() / 2] = static_cast<char>(off[off.size() / 2] + 1);
  return off;
}

TEST(DecryptCheck, TheRightKeyNeverDrawsTheNote) {
  std::vector<Plain> files = structured_files();
  for (const std::size_t size : {1, 100, 16384, 40000, 70000}) files.push_back({"random", random_bytes(size, 9)});
  files.push_back({"empty", {}});
  for (const Plain& file : files) {
    for (int method = 1; method <= 5; ++method) {
      for (const char* key : kKeys) {
        SCOPED_TRACE(std::string(file.what) + " " + std::to_string(file.bytes.size()) + " method " +
                     std::to_string(method) + " key " + key);
        EXPECT_NE(check_after(file.bytes, key, method, key, method).verdict, DecryptVerdict::suspect);
      }
    }
  }
}

// A hint, not a key check: a few wrong decrypts of structured files look
// like files still (a key one character off changes few bytes). Per method,
// at least 95 in 100 draw the note.
TEST(DecryptCheck, AWrongKeyOrMethodDrawsTheNoteForStructuredFiles) {
  for (int method = 1; method <= 5; ++method) {
    int wrong = 0;
    int noted = 0;
    for (const Plain& file : structured_files()) {
      for (const char* key : kKeys) {
        const std::string off = one_off(key);
        struct Wrong {
          const char* key;
          int method;
        };
        std::vector<Wrong> wrongs = {{off.c_str(), method}, {"zebra-Crossing 55", method}};
        for (int other = 1; other <= 5; ++other)
          if (other != method) wrongs.push_back({key, other});
        for (const Wrong& w : wrongs) {
          Bytes data = file.bytes;
          cipher_file(data, key, method, 'E');
          cipher_file(data, w.key, w.method, 'D');
          if (data == file.bytes) continue;  // method 2 under a key of the same segment length
          ++wrong;
          const DecryptCheck check =
              check_decrypt_output(data.data(), data.size(), w.key, static_cast<CipherMethod>(w.method));
          noted += check.verdict == DecryptVerdict::suspect ? 1 : 0;
        }
      }
    }
    SCOPED_TRACE("method " + std::to_string(method));
    EXPECT_GE(noted * 100, wrong * 95) << noted << " of " << wrong;
  }
}

// Each sign on a case made for it.
TEST(DecryptCheck, EachSignOnItsCase) {
  const Bytes text = prose(20000, 40);
  struct Case {
    const char* what;
    const char* key;
    int method;
    const char* with_key;
    int with_method;
    DecryptSign sign;
  };
  const Case cases[] = {
      {"a wrong method", "tiger7", 3, "tiger7", 1, DecryptSign::other_method},
      {"method 2, another segment length", "tiger7", 2, "tiger8", 2, DecryptSign::other_segments},
      {"method 1, one character off", "Blue Lagoon", 1, "Blue Lagoom", 1, DecryptSign::one_key_position},
      {"method 1, an unrelated key", "tiger7", 1, "zebra-Crossing 55", 1, DecryptSign::structured_noise},
      {"method 3, an unrelated key", "tiger7", 3, "zebra-Crossing 55", 3, DecryptSign::hidden_structure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DecryptCheck check = check_after(text, c.key, c.method, c.with_key, c.with_method);
    EXPECT_EQ(check.verdict, DecryptVerdict::suspect);
    EXPECT_EQ(check.sign, c.sign);
  }
}

// Random bytes give random bytes under any key: nothing can tell, and the
// check says so rather than draw the note.
TEST(DecryptCheck, RandomBytesUnderAWrongKeyCannotBeTold) {
  const Bytes plain = random_bytes(50000, 12);
  for (int method = 1; method <= 5; ++method) {
    SCOPED_TRACE(method);
    EXPECT_EQ(check_after(plain, "tiger7", method, "zebra-Crossing 55", method).verdict, DecryptVerdict::cannot_tell);
  }
}

TEST(DecryptCheck, OnlyTheSampleIsRead) {
  // Past the sample, the bytes are not looked at: a right-key prose file
  // followed by anything is plausible.
  Bytes output = prose(kDecryptSampleBytes, 30);
  output.resize(kDecryptSampleBytes + 4096, 0xff);
  EXPECT_EQ(check_decrypt_output(output.data(), output.size(), "tiger7", 1).verdict, DecryptVerdict::plausible);
}

TEST(DecryptCheckSigns, FileSignaturesAndText) {
  using namespace decrypt_check_detail;
  const auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };
  for (const Bytes& file :
       {bytes("%PDF-1.4\n"), bytes("\x89PNG\r\n\x1a\n...."), bytes(std::string("\x1f\x8b\x08\0", 4)),
        bytes("PK\x03\x04rest"), bytes(std::string("SQLite format 3\0", 16))}) {
    EXPECT_TRUE(has_file_signature(file.data(), file.size()));
  }
  Bytes tar(600, 0);
  std::memcpy(tar.data() + 257, "ustar", 5);
  EXPECT_TRUE(has_file_signature(tar.data(), tar.size()));
  EXPECT_FALSE(has_file_signature(tar.data(), 260));

  const Bytes latin1 = {'V', 'o', 'i', 'l', 0xe0, ' ', 0xe9, 't', 0xe9, ' ',
                        'f', 'r', 'a', 'n', 0xe7, 'a', 'i',  's', '\n'};
  EXPECT_TRUE(looks_like_text(latin1.data(), latin1.size()));
  const Bytes utf16 = bytes(std::string("H\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0", 22));
  EXPECT_TRUE(looks_like_text(utf16.data(), utf16.size()));
  const Bytes noise = random_bytes(200, 3);
  EXPECT_FALSE(looks_like_text(noise.data(), noise.size()));
}

}  // namespace
