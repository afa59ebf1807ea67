// The key of a command-line encryption: the key rules, UTF-8 lines turned
// into the key field's characters, and the key taken from a stored slot, a
// key file and standard input.
#include "cli/batch_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace {

TEST(BatchKey, Rules) {
  const struct {
    std::string key;
    const char* problem;  // nullptr: a good key
  } cases[] = {
      {"k", nullptr},
      {std::string(40, 'x'), nullptr},
      {" ~ spaces and tildes ~ ", nullptr},
      {"\xB0\xEE", nullptr},  // the form's highest and lowest code page 437 characters
      {"", "is empty"},
      {std::string(41, 'x'), "is longer than 40 characters"},
      {"tab\there", "holds a character the key field does not accept (byte 0x09)"},
      {std::string("nul\0", 4), "holds a character the key field does not accept (byte 0x00)"},
      {"\x82t\xE9", "holds a character the key field does not accept (byte 0x82)"},
      {"ok\xEF", "holds a character the key field does not accept (byte 0xEF)"},
      {"\x7F", "holds a character the key field does not accept"},
  };
  for (const auto& c : cases) {
    const auto problem = key_problem(c.key);
    if (c.problem == nullptr)
      EXPECT_FALSE(problem) << c.key << ": " << *problem;
    else
      EXPECT_EQ(problem.value_or("(good)"), c.problem) << c.key;
  }
}

TEST(BatchKey, Utf8LinesBecomeTheFormsCharacters) {
  EXPECT_EQ(key_from_line("plain"), "plain");
  // Greek alpha and a shade block are code page 437 characters 224 and 176.
  EXPECT_EQ(key_from_line("\xCE\xB1\xE2\x96\x91"), "\xE0\xB0");
  // A character with no code page 437 form becomes one the rules refuse.
  EXPECT_TRUE(key_problem(key_from_line("\xE2\x82\xAC")));
  // Bytes that are not UTF-8 are taken as they are.
  EXPECT_EQ(key_from_line("\xB0\xB1"), "\xB0\xB1");
  EXPECT_EQ(key_from_line("\xCE"), "\xCE");
}

class KeySourceTest : public ::testing::Test {
 protected:
  KeyResult from_file(const std::string& bytes) {
    const auto path = dir.write("key.txt", bytes);
    return obtain_key(KeySource{0, path.c_str(), true}, config);
  }
  testsupport::TempDir dir;
  ConfigRecord config{};
};

TEST_F(KeySourceTest, KeyFileFirstLine) {
  const struct {
    std::string bytes;
    std::string key;
    std::string error;
  } cases[] = {
      {"secret\nsecond line\n", "secret", ""},
      {"secret\r\n", "secret", ""},
      {"no line end", "no line end", ""},
      {std::string(40, 'k') + "\n", std::string(40, 'k'), ""},
      {"", "", "the key in the key file is empty"},
      {"\nsecret\n", "", "the key in the key file is empty"},
      {std::string(41, 'k'), "", "the key in the key file is longer than 40 characters"},
      {std::string(3 << 20, 'k'), "", "the key in the key file is longer than 40 characters"},
      {std::string("\x7F" "ELF\x02\x01\x01\0\0", 9), "", "the key in the key file holds a character the key field does not accept"},
  };
  for (const auto& c : cases) {
    const KeyResult result = from_file(c.bytes);
    SCOPED_TRACE(c.bytes.substr(0, 20));
    EXPECT_EQ(result.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(result.key, c.key);
    }
  }
}

TEST_F(KeySourceTest, KeyFileThatCannotBeRead) {
  const std::string missing = (dir.path() / "missing").string();
  EXPECT_EQ(obtain_key(KeySource{0, missing.c_str(), false}, config).error,
            "cannot read key file '" + missing + "': No such file or directory");
  const std::string folder = dir.path().string();
  EXPECT_EQ(obtain_key(KeySource{0, folder.c_str(), false}, config).error,
            "cannot read key file '" + folder + "': Is a directory");
}

TEST_F(KeySourceTest, StoredSlots) {
  std::memcpy(config.keys[0], "first", 6);
  std::memset(config.keys[9], 'j', 41);  // a full field without its NUL: 40 characters
  EXPECT_EQ(obtain_key(KeySource{1, nullptr, true}, config).key, "first");
  EXPECT_EQ(obtain_key(KeySource{10, nullptr, true}, config).key, std::string(40, 'j'));
  EXPECT_EQ(obtain_key(KeySource{2, nullptr, true}, config).error, "stored key 2 of the configuration is empty");
}

// Standard input is a pipe here, as in a script.
TEST_F(KeySourceTest, OneLineOfStandardInput) {
  const auto with_input = [&](const std::string& bytes) {
    int pipe_ends[2];
    EXPECT_EQ(::pipe(pipe_ends), 0);
    EXPECT_EQ(::write(pipe_ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(pipe_ends[1]);
    const int saved = ::dup(0);
    ::dup2(pipe_ends[0], 0);
    ::close(pipe_ends[0]);
    KeyResult result = obtain_key(KeySource{0, nullptr, true}, config);
    ::dup2(saved, 0);
    ::close(saved);
    return result;
  };
  EXPECT_EQ(with_input("piped\nrest\n").key, "piped");
  EXPECT_EQ(with_input("").error, "no key on standard input");
  EXPECT_EQ(with_input("\n").error, "the key on standard input is empty");
  EXPECT_EQ(with_input(std::string(41, 'p') + "\n").error, "the key on standard input is longer than 40 characters");
}

}  // namespace
