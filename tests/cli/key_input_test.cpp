// The key of a command-line encryption: the key rules, UTF-8 lines turned
// into the key field's characters, and the key taken from a stored slot, a
// key file and standard input.
#include "cli/key_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "support/temp_dir.h"

namespace {

// Stored keys are code page 437 bytes: a refused one is named as the form
// shows it, with its byte.
TEST(KeyInput, Rules) {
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
      {"tab\there", "holds '\xE2\x97\x8B' (byte 0x09), which the key field does not accept"},
      {"\x82t\xE9", "holds '\xC3\xA9' (byte 0x82), which the key field does not accept"},
      {"ok\xEF", "holds '\xE2\x88\xA9' (byte 0xEF), which the key field does not accept"},
      {"\x7F", "holds '\xE2\x8C\x82' (byte 0x7F), which the key field does not accept"},
  };
  for (const auto& c : cases) {
    const auto problem = key_problem(c.key);
    if (c.problem == nullptr)
      EXPECT_FALSE(problem) << c.key << ": " << *problem;
    else
      EXPECT_EQ(problem.value_or("(good)"), c.problem) << c.key;
  }
}

TEST(KeyInput, Utf8LinesBecomeTheFormsCharacters) {
  EXPECT_EQ(key_from_line("plain").key, "plain");
  // Greek alpha and a shade block are code page 437 characters 224 and 176.
  EXPECT_EQ(key_from_line("\xCE\xB1\xE2\x96\x91").key, "\xE0\xB0");
  // Bytes that are not UTF-8 are taken as they are.
  EXPECT_EQ(key_from_line("\xB0\xB1").key, "\xB0\xB1");
  EXPECT_EQ(key_from_line("\xCE").key, "\xCE");
}

// A refused character is named as the user gave it, not as the code page
// byte it would have become.
TEST(KeyInput, RefusedCharacterNamedAsTyped) {
  const struct {
    const char* line;
    const char* refused;
  } cases[] = {
      {"caf\xC3\xA9", "'\xC3\xA9'"},         // é: code page byte 0x82, outside the field's set
      {"\xC5\xBElu\xC5\xA5", "'\xC5\xBE'"},  // ž: no code page 437 form at all
      {"\xE2\x82\xAC", "'\xE2\x82\xAC'"},    // €: none either
      {"\xCE\xB1\ttab", "$'\\t'"},           // a control character, in a UTF-8 line
      {"nul\x01", "$'\\001'"},               // and in a plain one
      {"esc\x1B]0;x\a", "$'\\033'"},         // never raw on the terminal
      {"\x82t\xE9", "byte 0x82"},            // not UTF-8: bytes as they are
      {"\xED\xA0\x80", "byte 0xA0"},         // a surrogate is not UTF-8
      {"ok \xCE\xB1", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(key_from_line(c.line).refused, c.refused) << c.line;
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
      {std::string("\x7F"
                   "ELF\x02\x01\x01\0\0",
                   9),
       "", "the key in the key file holds $'\\177', which the key field does not accept"},
      {"caf\xC3\xA9\n", "", "the key in the key file holds '\xC3\xA9', which the key field does not accept"},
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
  // A name that would act on a terminal is shown escaped.
  const std::string hostile = (dir.path() / "k\x1B]0;x\a").string();
  EXPECT_EQ(obtain_key(KeySource{0, hostile.c_str(), false}, config).error,
            "cannot read key file '" + dir.path().string() + "/k'$'\\033'']0;x'$'\\a': No such file or directory");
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

// A line without an end (an endless device, a huge file) is refused once it
// has passed the bound, without reading on.
TEST_F(KeySourceTest, StandardInputReadNoFurtherThanTheBound) {
  const auto from = [&](const char* path) {
    const int fd = ::open(path, O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    const int saved = ::dup(0);
    ::dup2(fd, 0);
    ::close(fd);
    KeyResult result = obtain_key(KeySource{0, nullptr, true}, config);
    const off_t consumed = ::lseek(0, 0, SEEK_CUR);
    ::dup2(saved, 0);
    ::close(saved);
    return std::pair{result.error, consumed};
  };
  const auto huge = dir.write("huge", std::string(1 << 20, 'k'));
  EXPECT_EQ(from(huge.c_str()), std::pair(std::string("the key on standard input is longer than 40 characters"),
                                          static_cast<off_t>(host::kSecretLineMax + 1)));
  EXPECT_EQ(from("/dev/zero").first, "the key on standard input is longer than 40 characters");
}

}  // namespace
