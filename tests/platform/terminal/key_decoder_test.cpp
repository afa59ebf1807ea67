#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_support.h"

namespace {

using namespace keys;
using Codes = std::vector<uint16_t>;
using namespace std::string_view_literals;

struct Case {
  std::string_view bytes;
  Codes codes;
};

// What each terminal family sends for the keys the program knows.
// clang-format off
const std::vector<Case> kXterm = {
    {"\x1b[A", {kUp}},          {"\x1b[B", {kDown}},         {"\x1b[C", {kRight}},
    {"\x1b[D", {kLeft}},        {"\x1bOA", {kUp}},           {"\x1bOB", {kDown}},
    {"\x1bOC", {kRight}},       {"\x1bOD", {kLeft}},         {"\x1b[H", {kHome}},
    {"\x1b[F", {kEnd}},         {"\x1bOH", {kHome}},         {"\x1bOF", {kEnd}},
    {"\x1b[1;5H", {kCtrlHome}}, {"\x1b[1;5F", {kCtrlEnd}},   {"\x1b[5H", {kCtrlHome}},
    {"\x1bO5F", {kCtrlEnd}},    {"\x1b[2~", {kIns}},         {"\x1b[3~", {kDel}},
    {"\x1b[5~", {kPgUp}},       {"\x1b[6~", {kPgDn}},        {"\x1b[1~", {kHome}},
    {"\x1b[4~", {kEnd}},        {"\x1b[1;5~", {kCtrlHome}},  {"\x1b[4;5~", {kCtrlEnd}},
    {"\x1bOP", {kF1}},          {"\x1bOQ", {kF2}},           {"\x1bOR", {kF3}},
    {"\x1bOS", {kF4}},          {"\x1b[11~", {kF1}},         {"\x1b[14~", {kF4}},
    {"\x1b[15~", {kF5}},        {"\x1b[17~", {kF6}},         {"\x1b[18~", {kF7}},
    {"\x1b[19~", {kF8}},        {"\x1b[20~", {kF9}},         {"\x1b[21~", {kF10}},
    {"\x1bOM", {13}},           {"\x1bOp", {'0'}},           {"\x1bOy", {'9'}},
    {"\x1bOk", {'+'}},          {"\x1bOn", {'.'}},
};
// clang-format on

// clang-format off
const std::vector<Case> kRxvt = {
    {"\x1b[7~", {kHome}},     {"\x1b[8~", {kEnd}},     {"\x1b[7^", {kCtrlHome}}, {"\x1b[8^", {kCtrlEnd}},
    {"\x1b[11~", {kF1}},      {"\x1b[12~", {kF2}},     {"\x1b[13~", {kF3}},      {"\x1b[14~", {kF4}},
    {"\x1b[15~", {kF5}},      {"\x1b[21~", {kF10}},    {"\x1b[A", {kUp}},        {"\x1b[2~", {kIns}},
    {"\x1b[3~", {kDel}},      {"\x1b[5~", {kPgUp}},    {"\x1b[6~", {kPgDn}},
};
// clang-format on

// clang-format off
const std::vector<Case> kLinuxConsole = {
    {"\x1b[[A", {kF1}}, {"\x1b[[B", {kF2}},  {"\x1b[[C", {kF3}}, {"\x1b[[D", {kF4}},
    {"\x1b[[E", {kF5}}, {"\x1b[17~", {kF6}}, {"\x1b[1~", {kHome}}, {"\x1b[4~", {kEnd}},
};
// clang-format on

// tmux and screen present themselves as xterm-like terminals with VT220 Home/End.
// clang-format off
const std::vector<Case> kTmuxScreen = {
    {"\x1b[1~", {kHome}}, {"\x1b[4~", {kEnd}}, {"\x1bOA", {kUp}}, {"\x1bOP", {kF1}},
    {"\x1b[1;5H", {kCtrlHome}}, {"\x1b[1;5F", {kCtrlEnd}},
};
// clang-format on

// clang-format off
const std::vector<Case> kPlainKeys = {
    {"\r", {13}},  {"\n", {10}},   {"\t", {9}},     {"\x7f", {8}},  {"\x08", {8}},       {"\x01", {1}},
    {"\x1a", {26}}, {"\x03", {3}}, {"\x1c", {28}},  {"a", {'a'}},   {" ~", {' ', '~'}},   {"\0"sv, {}},
};
// clang-format on

// Keys and reports the program has no use for, each followed by an 'x' that
// must survive: nothing of the sequence is typed and nothing after it is eaten.
// clang-format off
const std::vector<std::string_view> kSwallowed = {
    "\x1b[23~", "\x1b[24~", "\x1b[25~", "\x1b[1;2A", "\x1b[1;3A", "\x1b[1;5A", "\x1b[2A", "\x1b[1;5P",
    "\x1b[1;2P", "\x1bO2P", "\x1b[3;5~", "\x1b[5;5~", "\x1b[15;2~", "\x1b[27;5;9~", "\x1b[97;5u",
    "\x1b[Z", "\x1b[E", "\x1bOE", "\x1bO1;2A",
    // rxvt shifted, ctrl and ctrl+shift forms
    "\x1b[a", "\x1bOa", "\x1bOd", "\x1b[7$", "\x1b[2$", "\x1b[23$", "\x1b[7@", "\x1b[5^", "\x1b[11^",
    // Alt+key
    "\x1b" "a", "\x1b" "A", "\x1b ", "\x1b\r", "\x1b\x7f", "\x1b\x01", "\x1b\xc3\xa9",
    // mouse, paste, focus
    "\x1b[M !!", "\x1b[M\xe0\xff\x80", "\x1b[<35;10;5M", "\x1b[<0;81;5m", "\x1b[32;10;5M", "\x1b[200~",
    "\x1b[201~", "\x1b[I", "\x1b[O",
    // terminal replies
    "\x1b]11;rgb:0000/0000/0000\x07", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\", "\x1bP1$r0m\x1b\\",
    "\x1b_Gi=1;OK\x1b\\", "\x1b^pm\x1b\\", "\x1bXsos\x1b\\", "\x1b[24;80R", "\x1b[1;1R", "\x1b[?1;2c",
    "\x1b[?2004;2$y", "\x1b[>0;95;0c", "\x1b]0;caf\xc3\xa9\x07",
    // unknown Linux console and malformed forms
    "\x1b[[F", "\x1b[~", "\x1b[0~", "\x1b[16~", "\x1b[22~", "\x1b[1;1~", "\x1b[1;A", "\x1b[ A", "\x1b[1 ~",
};
// clang-format on

void expect_table(const std::vector<Case>& table) {
  for (const Case& c : table) {
    EXPECT_EQ(decode(c.bytes), c.codes) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, XtermKeys) { expect_table(kXterm); }
TEST(KeyDecoder, RxvtKeys) { expect_table(kRxvt); }
TEST(KeyDecoder, LinuxConsoleKeys) { expect_table(kLinuxConsole); }
TEST(KeyDecoder, TmuxAndScreenKeys) { expect_table(kTmuxScreen); }
TEST(KeyDecoder, PlainAndControlKeys) { expect_table(kPlainKeys); }

TEST(KeyDecoder, UnusedKeysAndReportsAreSwallowedWhole) {
  for (std::string_view s : kSwallowed) {
    std::string input(s);
    input += 'x';
    EXPECT_EQ(decode(input), Codes{'x'}) << testing::PrintToString(input);
  }
}

TEST(KeyDecoder, SplitFeedingGivesTheSameKeys) {
  std::string all;
  for (const auto* table : {&kXterm, &kRxvt, &kLinuxConsole, &kTmuxScreen, &kPlainKeys}) {
    for (const Case& c : *table) {
      EXPECT_EQ(decode_bytewise(c.bytes), c.codes) << testing::PrintToString(std::string(c.bytes));
      all += c.bytes;
    }
  }
  for (std::string_view s : kSwallowed) {
    std::string input = std::string(s) + "x";
    EXPECT_EQ(decode_bytewise(input), Codes{'x'}) << testing::PrintToString(input);
    all += input;
  }
  EXPECT_EQ(decode_bytewise(all), decode(all));
}

// SGR mouse reports become mouse events at 0-based places on the 80 x 25
// screen; those the program has no use for, and broken ones, give nothing
// and eat nothing after them.
TEST(KeyDecoder, SgrMouseReports) {
  using Seen = std::vector<std::string>;
  struct MouseCase {
    std::string_view bytes;
    Seen seen;
  };
  const std::string x = "120", up = std::to_string(kUp);
  // clang-format off
  const MouseCase cases[] = {
      {"\x1b[<0;10;5Mx", {"press left 4,9", x}},
      {"\x1b[<0;10;5mx", {"release left 4,9", x}},
      {"\x1b[<1;80;25Mx", {"press middle 24,79", x}},
      {"\x1b[<2;1;1mx", {"release right 0,0", x}},
      {"\x1b[<20;3;2Mx", {"press left 1,2", x}},  // Shift and Ctrl held: still the left button
      {"\x1b[<64;40;12Mx", {"wheel up 11,39", x}},
      {"\x1b[<65;40;12Mx", {"wheel down 11,39", x}},
      {"a\x1b[<0;1;1Mb\x1b[A", {"97", "press left 0,0", "98", up}},
      // motion, sideways wheel, a wheel's release, buttons past the fifth, no button
      {"\x1b[<32;10;5Mx", {x}}, {"\x1b[<67;10;5Mx", {x}}, {"\x1b[<66;1;1Mx", {x}},
      {"\x1b[<64;1;1mx", {x}}, {"\x1b[<128;1;1Mx", {x}}, {"\x1b[<3;1;1Mx", {x}},
      // off the 80 x 25 screen
      {"\x1b[<0;81;1Mx", {x}}, {"\x1b[<0;1;26Mx", {x}}, {"\x1b[<0;0;1Mx", {x}}, {"\x1b[<0;1;0Mx", {x}},
      {"\x1b[<0;4294967297;1Mx", {x}}, {"\x1b[<0;1;99999999999999999999Mx", {x}},
      // malformed
      {"\x1b[<0;10Mx", {x}}, {"\x1b[<0;10;5;1Mx", {x}}, {"\x1b[<;10;5Mx", {x}}, {"\x1b[<0;;5Mx", {x}},
      {"\x1b[<0;1:2;5Mx", {x}}, {"\x1b[<<0;1;5Mx", {x}}, {"\x1b[0;10;5Mx", {x}}, {"\x1b[<0;10;5~x", {x}},
      {"\x1b[>0;10;5Mx", {x}},
      // cut short: by a new sequence, by a control, by the pause
      {"\x1b[<0;10\x1b[A", {up}}, {"\x1b[<0;10\x18x", {x}}, {"\x1b[<0;10;5", {}},
  };
  // clang-format on
  for (const MouseCase& c : cases) {
    EXPECT_EQ(decode_all(c.bytes), c.seen) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decode_all(c.bytes, true), c.seen) << testing::PrintToString(std::string(c.bytes));
  }
}

// The SGR form's button codes fit in eight bits. Larger ones read through the
// low bits would be a left press, a wheel turn or a release: all are refused,
// whatever their low bits say, and eat nothing after them.
TEST(KeyDecoder, SgrButtonCodesPastEightBitsAreRefused) {
  const std::string x = "120";
  // clang-format off
  const std::string_view refused[] = {
      "\x1b[<256;20;2Mx",   "\x1b[<256;20;2mx",  "\x1b[<257;1;1Mx",   "\x1b[<258;80;25mx", "\x1b[<320;40;12Mx",
      "\x1b[<321;40;12Mx",  "\x1b[<512;1;1Mx",   "\x1b[<1024;10;5Mx", "\x1b[<65536;10;5Mx",
      "\x1b[<4294967296;10;5Mx", "\x1b[<99999999999999999999;10;5Mx",
  };
  // clang-format on
  for (std::string_view bytes : refused) {
    EXPECT_EQ(decode_all(bytes), std::vector<std::string>{x}) << testing::PrintToString(std::string(bytes));
    EXPECT_EQ(decode_all(bytes, true), std::vector<std::string>{x}) << testing::PrintToString(std::string(bytes));
  }
  // The highest codes of the form still act: Ctrl+Alt+Shift with the left
  // button (28), and leading zeros change nothing.
  EXPECT_EQ(decode_all("\x1b[<28;20;2Mx"), (std::vector<std::string>{"press left 1,19", x}));
  EXPECT_EQ(decode_all("\x1b[<0000;20;2Mx"), (std::vector<std::string>{"press left 1,19", x}));
}

TEST(KeyDecoder, LoneEscIsTheEscKeyOnlyAfterAPause) {
  terminal::KeyDecoder d;
  terminal::InputQueue out;
  d.feed(bytes_of("\x1b"), 1, out);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(d.pending());
  d.timeout(out);
  EXPECT_EQ(to_vector(out), Codes{kEsc});
  EXPECT_FALSE(d.pending());

  // After the pause the next bytes are keys of their own, not a sequence.
  out.clear();
  d.feed(bytes_of("[A"), 2, out);
  EXPECT_EQ(to_vector(out), (Codes{'[', 'A'}));
  EXPECT_FALSE(d.pending());
  d.timeout(out);  // nothing waiting: no effect
  EXPECT_EQ(out.size(), 2u);
}

TEST(KeyDecoder, EscEscGivesOneEscAndStartsAgain) {
  EXPECT_EQ(decode("\x1b\x1b[A"), (Codes{kEsc, kUp}));
  EXPECT_EQ(decode("\x1b\x1b"), (Codes{kEsc, kEsc}));  // the second one after the pause
  EXPECT_EQ(decode("\x1b\x1b\x1bOP"), (Codes{kEsc, kEsc, kF1}));

  terminal::KeyDecoder d;
  terminal::InputQueue out;
  d.feed(bytes_of("\x1b\x1b"), 2, out);
  EXPECT_EQ(to_vector(out), Codes{kEsc});
  EXPECT_TRUE(d.pending());
}

TEST(KeyDecoder, UnfinishedSequenceIsDroppedAtThePause) {
  for (std::string_view partial : {"\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\x1b[M!", "\x1b]0;title", "\x1bPdata\x1b",
                                   "\x1b\xe2\x96", "\xe2\x96"}) {
    terminal::KeyDecoder d;
    terminal::InputQueue out;
    d.feed(bytes_of(partial), partial.size(), out);
    EXPECT_TRUE(d.pending()) << testing::PrintToString(std::string(partial));
    d.timeout(out);
    EXPECT_FALSE(d.pending());
    d.feed(bytes_of("ab"), 2, out);
    EXPECT_EQ(to_vector(out), (Codes{'a', 'b'})) << testing::PrintToString(std::string(partial));
  }
}

TEST(KeyDecoder, BytesThatBreakASequence) {
  // clang-format off
  const std::vector<Case> cases = {
      {"\x1b[1;\x1b[A", {kUp}},          // ESC starts over
      {"\x1bO\x1bOP", {kF1}},
      {"\x1b[1\x18" "A", {'A'}},         // CAN and SUB cancel
      {"\x1b[1\x1a" "A", {'A'}},
      {"\x1b[2\r", {13}},                // any other control is a key of its own
      {"\x1b[2\x7f", {8}},
      {"\x1b[\xc3\xa9", {130}},          // so is a character
      {"\x1b[[\r", {13}},
      {"\x1b]0;t\x1b[A", {kUp}},         // ESC not followed by '\' ends a string
      {"\x1b]0;t\x18x", {'x'}},
  };
  // clang-format on
  expect_table(cases);
}

TEST(KeyDecoder, RunawaySequencesAreSwallowedInBoundedSpace) {
  std::string csi = "\x1b[" + std::string(100000, '1') + ";" + std::string(50000, '5') + "Hx";
  EXPECT_EQ(decode(csi), Codes{'x'});
  std::string osc = "\x1b]0;" + std::string(100000, 'z') + "\x07x";
  EXPECT_EQ(decode(osc), Codes{'x'});
  // Digits beyond what any key sends do not wrap around into a key number.
  EXPECT_EQ(decode("\x1b[4294967298~x"), Codes{'x'});
  EXPECT_EQ(decode("\x1b[00000000003~"), Codes{kDel});
}

TEST(KeyDecoder, Utf8CharactersBecomeCodePage437) {
  // clang-format off
  const std::vector<Case> cases = {
      {"\xc3\xa9", {130}},          {"\xc3\x87", {128}},        {"\xe2\x96\x91", {176}},
      {"\xe2\x98\xba", {1}},        {"\xc3\x9f", {225}},        {"\xc2\xa0", {255}},
      {"\xe2\x82\xac" "x", {'x'}},  // no code page 437 form: ignored
      {"\xf0\x9f\x98\x80" "x", {'x'}},
      {"a\xc3\xa9z", {'a', 130, 'z'}},
  };
  // clang-format on
  expect_table(cases);
}

TEST(KeyDecoder, InvalidUtf8IsDroppedWithoutLosingTheNextBytes) {
  // clang-format off
  const std::vector<Case> cases = {
      {"\xc3" "A", {'A'}},                 // character cut short
      {"\xe2\x96" "x", {'x'}},
      {"\xf0\x9f\x98" "\xc3\xa9", {130}},  // cut short by the next character
      {"\xa9x", {'x'}},                    // stray continuation
      {"\xc0\xafx", {'x'}},                // overlong '/'
      {"\xe0\x80\xafx", {'x'}},
      {"\xed\xa0\x80x", {'x'}},            // surrogate
      {"\xf4\x90\x80\x80x", {'x'}},        // beyond U+10FFFF
      {"\xfe\xffx", {'x'}},
      {"\xc3\x1b[A", {kUp}},
      {"\xe2\r", {13}},
  };
  // clang-format on
  expect_table(cases);
}

TEST(KeyDecoder, Latin1Input) {
  struct Latin1Case {
    std::string_view bytes;
    Codes codes;
  };
  // clang-format off
  const std::vector<Latin1Case> cases = {
      {"\xe9", {130}},  {"\xc7", {128}},  {"\xdf", {225}},  {"\xb5", {230}},  {"\xa0", {255}},
      {"\xa4x", {'x'}},                       // no code page 437 form
      {"\xc4\xc9", {142, 144}},               // UTF-8 lead bytes are letters here
      {"\x1b\xe9x", {'x'}},                   // Alt+letter
      {"\x9b" "A", {kUp}},                    // 8-bit CSI and SS3
      {"\x8fP", {kF1}},
      {"\x9b" "1;2Ax", {'x'}},
      {"\x9d" "0;title\x9cx", {'x'}},         // 8-bit OSC ended by 8-bit ST
      {"\x1b[A\x1bOP", {kUp, kF1}},
  };
  // clang-format on
  for (const Latin1Case& c : cases) {
    EXPECT_EQ(decode(c.bytes, false), c.codes) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(decode_bytewise(c.bytes, false), c.codes) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, Utf8EncodedC1Controls) {
  EXPECT_EQ(decode("\xc2\x9b"
                   "A"),
            Codes{kUp});
  EXPECT_EQ(decode("\x1b]0;t\xc2\x9cx"), Codes{'x'});
  // 9Ch as the last byte of a character in a title does not end the string.
  EXPECT_EQ(decode("\x1b]0;\xc5\x9cx\x07y"), Codes{'y'});
}

}  // namespace
