// Names quoted for the terminal: no byte that could act on it gets through
// as it is, and a shell reads every quoted form back as the very name.
#include "platform/host/shell_quote.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host/utf8.h"
#include "support/temp_dir.h"

namespace {

const struct {
  std::string name;
  const char* quoted;
} kNames[] = {
    {"", "''"},
    {"plain.txt", "'plain.txt'"},
    {"with space", "'with space'"},
    {"it's", "'it'\\''s'"},
    {"$HOME `x` \\", "'$HOME `x` \\'"},
    {"x\x1B]0;pwned\a", "'x'$'\\033'']0;pwned'$'\\a'"},
    {"\nstart", "$'\\n''start'"},
    {"tab\t\r\b\f\v", "'tab'$'\\t\\r\\b\\f\\v'"},
    {std::string("\x7F\x01", 2), "$'\\177\\001'"},
    {"caf\xC3\xA9 \xC5\xBE \xE2\x82\xAC \xF0\x9F\x94\x91", "'caf\xC3\xA9 \xC5\xBE \xE2\x82\xAC \xF0\x9F\x94\x91'"},
    {"Latin-1 caf\xE9", "'Latin-1 caf'$'\\351'"},
    {"c1 \xC2\x9B"
     "2J",
     "'c1 '$'\\302\\233''2J'"},  // CSI as a UTF-8 character
    {"rtl\xE2\x80\xAE"
     "txt.exe",
     "'rtl'$'\\342\\200\\256''txt.exe'"},             // a direction override
    {"\xC0\xAF", "$'\\300\\257'"},                    // an overlong '/'
    {"\xED\xA0\x80", "$'\\355\\240\\200'"},           // a surrogate
    {"\xF4\x90\x80\x80", "$'\\364\\220\\200\\200'"},  // above U+10FFFF
    {"cut\xE2\x82", "'cut'$'\\342\\202'"},
};

TEST(ShellQuote, EveryKindOfName) {
  for (const auto& c : kNames) EXPECT_EQ(host::shell_quoted(c.name), c.quoted) << c.name;
}

// No quoted form holds a control byte or a byte outside UTF-8.
TEST(ShellQuote, QuotedFormsAreSafeToShow) {
  for (const auto& c : kNames) {
    const std::string quoted = host::shell_quoted(c.name);
    char32_t code = 0;
    for (std::size_t at = 0, length = 0; at < quoted.size(); at += length) {
      length = host::utf8_decode(std::string_view(quoted).substr(at), code);
      ASSERT_GT(length, 0u) << quoted;
      EXPECT_FALSE(host::acts_on_terminal(code)) << quoted;
    }
  }
}

// bash, given the quoted forms as arguments, prints the names themselves.
TEST(ShellQuote, BashReadsTheNamesBack) {
  testsupport::TempDir dir;
  std::string script;
  for (const auto& c : kNames) script += "printf '%s\\0' " + host::shell_quoted(c.name) + "\n";
  const auto path = dir.write("names.sh", script);
  FILE* bash = ::popen(("bash " + path.string()).c_str(), "r");
  ASSERT_NE(bash, nullptr);
  std::string printed;
  char chunk[256];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, bash)) > 0;) printed.append(chunk, n);
  ASSERT_EQ(::pclose(bash), 0);
  std::string expected;
  for (const auto& c : kNames) expected += c.name + '\0';
  EXPECT_EQ(printed, expected);
}

}  // namespace
