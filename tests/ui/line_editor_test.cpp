// The line editor: editing keys, insert and overwrite, refused characters,
// exit keys, Esc, what the field shows, and the buffer limits.
#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "screen/window.h"
#include "screen/window_output.h"
#include "state/config_record.h"
#include "support/headless.h"
#include "ui/ui_fixture.h"

namespace {

using testsupport::attr_at;
using testsupport::row_text;
using uitest::kNormal;

// The caller's window: rows 5 to 7, columns 10 to 60; the prompt leaves the
// field's origin at screen row 6, column 17.
constexpr int kFieldRow = 6;
constexpr int kFieldColumn = 17;
constexpr char kFree = '\x16';

class LineEditorTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_EQ(win_create(window, WINDOW_PLAIN, 5, 10, 7, 60, kNormal, FRAME_DOUBLE, uitest::kFrame), 0);
    win_open(window);
    win_printf("Name: ");
  }
  void TearDown() override {
    win_close(window);
    win_destroy(window);
    UiTest::TearDown();
  }

  // Edits a copy of `initial` with the given keys; the result is left in `text`.
  uint16_t edit(const char* initial, std::initializer_list<uint16_t> keys, uint16_t width = 10, uint16_t start = 0,
                const char* allowed = "", uint16_t exit1 = 13, uint16_t exit2 = 13, uint16_t exit3 = 13) {
    std::strcpy(text, initial);
    backend.push_keys(keys);
    return edit_field(text, allowed, width, start, exit1, exit2, exit3);
  }

  std::string field_on_screen(int length) const { return row_text(kFieldRow, kFieldColumn, length); }
  // A mark in the window just behind the field, to see that nothing spills over it.
  void mark_after_field(int width) {
    win_goto(&window, 0, 6 + width);
    win_printf(":");
    win_goto(&window, 0, 6);
  }

  TextWindow window;
  char text[100] = {};
};

TEST_F(LineEditorTest, EditingKeys) {
  constexpr uint16_t Left = keycode::left, Right = keycode::right, Home = keycode::home, End = keycode::end,
                     Ins = keycode::ins, Del = keycode::del, Bs = keycode::backspace, CEnd = keycode::ctrl_end,
                     CHome = keycode::ctrl_home, Enter = 13;
  struct Case {
    const char* name;
    const char* initial;
    uint16_t width;
    uint16_t start;
    std::vector<uint16_t> keys;
    const char* result;
  };
  const std::vector<Case> cases{
      {"start 1 overwrites from the first character", "HELLO", 10, 1, {'a', 'b', Enter}, "abLLO"},
      {"start 0 appends behind the text", "HELLO", 10, 0, {'a', 'b', Enter}, "HELLOab"},
      {"Ctrl+End on the third character", "ABCDEF", 10, 1, {Right, Right, CEnd, Enter}, "ABC"},
      {"Ctrl+End behind the last character", "ABCDEF", 10, 0, {CEnd, Enter}, "ABCDEF"},
      {"Ctrl+Home empties, then typing starts afresh", "ABCDEF", 10, 0, {CHome, 'x', 'y', Enter}, "xy"},
      {"insert mode shifts the rest right", "ACD", 10, 1, {Right, Ins, 'B', Enter}, "ABCD"},
      {"Ins toggles back to overwrite", "ACD", 10, 1, {Ins, Ins, 'X', Enter}, "XCD"},
      {"Del removes under the cursor, which stays", "ABC", 10, 1, {Del, 'x', Enter}, "xC"},
      {"Del behind the text does nothing", "ABC", 10, 0, {Del, Enter}, "ABC"},
      {"Backspace removes before the cursor", "ABC", 10, 0, {Left, Bs, Enter}, "AC"},
      {"Backspace at the start does nothing", "ABC", 10, 1, {Bs, Enter}, "ABC"},
      {"Left stops at 0", "ABC", 10, 1, {Left, 'x', Enter}, "xBC"},
      {"Right stops at the end", "AB", 10, 0, {Right, 'C', Enter}, "ABC"},
      {"Home and End", "ABC", 10, 0, {Home, 'x', End, 'y', Enter}, "xBCy"},
      {"overwrite inside a full field still replaces", "ABC", 3, 1, {'X', 'Y', Enter}, "XYC"},
      {"overwrite behind a full field ignores", "ABC", 3, 0, {'X', Enter}, "ABC"},
      {"insert into a full field ignores", "ABC", 3, 1, {Ins, 'X', Enter}, "ABC"},
      {"a longer initial text widens the field", "ABCDEFGH", 4, 0, {Bs, 'Z', 'Q', Enter}, "ABCDEFGZ"},
      {"code page 437 letters and boxes are typed", "", 10, 0, {176, 238, '~', ' ', Enter}, "\xB0\xEE~ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(text, c.initial);
    for (uint16_t key : c.keys) backend.push_key(key);
    EXPECT_EQ(edit_field(text, "", c.width, c.start, 13, 13, 13), 13);
    EXPECT_STREQ(text, c.result);
    EXPECT_EQ(beeps(), 0) << "nothing here is refused";
    EXPECT_EQ(cancel_flag, 0);
  }
}

TEST_F(LineEditorTest, RefusedKeysBeepAndChangeNothing) {
  struct Case {
    uint16_t key;
    const char* allowed;
  };
  constexpr std::array cases{Case{'a', "0123456789"}, Case{7, ""},      Case{31, ""},           Case{127, ""},
                             Case{175, ""},           Case{239, ""},    Case{255, ""},          Case{keycode::up, ""},
                             Case{keycode::pgdn, ""}, Case{0x3C00, ""}, Case{keycode::up, "H"}, Case{200, "0123"}};
  for (const Case& c : cases) {
    const int before = beeps();
    EXPECT_EQ(edit("12", {c.key, 13}, 10, 1, c.allowed), 13);
    EXPECT_STREQ(text, "12") << c.key;
    EXPECT_EQ(beeps(), before + 1) << c.key;
  }
  // An allowed character inside the accepted range goes in.
  EXPECT_EQ(edit("12", {'5', 13}, 10, 0, "0123456789"), 13);
  EXPECT_STREQ(text, "125");
}

// The file-name and directory fields take a '/' as the '\\' they know and
// accept '~' (the listing's aliases); other fields keep '/' as it is.
TEST_F(LineEditorTest, NameFieldsTakeASlashAsABackslash) {
  EXPECT_EQ(edit("", {'/', 't', 'm', 'p', '/', 'L', 'O', 'N', 'G', '~', '1', 13}, 20, 0, file_name_chars), 13);
  EXPECT_STREQ(text, "\\tmp\\LONG~1");
  EXPECT_EQ(field_on_screen(11), "\\tmp\\LONG~1");
  EXPECT_EQ(beeps(), 0);
  struct Case {
    const char* allowed;
    const char* result;
    int beeps;
  };
  const Case cases[] = {
      {"", "a/b", 0},       // any character: the slash is a slash (the key field)
      {"ab/\\", "a/b", 0},  // a set that takes '/' itself
      {"ab", "ab", 1},      // no separator at all: refused
  };
  for (const Case& c : cases) {
    const int before = beeps();
    EXPECT_EQ(edit("", {'a', '/', 'b', 13}, 10, 0, c.allowed), 13);
    EXPECT_STREQ(text, c.result) << c.allowed;
    EXPECT_EQ(beeps() - before, c.beeps) << c.allowed;
  }
  // Blanks and wildcards stay refused.
  const int before = beeps();
  EXPECT_EQ(edit("", {' ', '*', '?', 'x', 13}, 10, 0, file_name_chars), 13);
  EXPECT_STREQ(text, "x");
  EXPECT_EQ(beeps() - before, 3);
}

TEST_F(LineEditorTest, ExitKeysEndTheEditAndKeepTheText) {
  EXPECT_EQ(edit("AB", {'C', keycode::up}, 10, 0, "", keycode::up, keycode::down, 4), keycode::up);
  EXPECT_STREQ(text, "ABC");
  EXPECT_EQ(edit("AB", {'C', 4}, 10, 0, "", keycode::up, keycode::down, 4), 4);
  EXPECT_STREQ(text, "ABC");
  // A character exit key ends the edit without being typed.
  EXPECT_EQ(edit("AB", {'q'}, 10, 0, "", 'q', 13, 13), 'q');
  EXPECT_STREQ(text, "AB");
  // An exit key with an action of its own does it first.
  EXPECT_EQ(edit("ABCDEF", {keycode::ctrl_home}, 10, 0, "", keycode::ctrl_home, 13, 13), keycode::ctrl_home);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(cancel_flag, 0);
}

TEST_F(LineEditorTest, EscKeepsTheTextSetsTheFlagAndRedrawsIt) {
  mark_after_field(8);
  EXPECT_EQ(edit("HELLO", {keycode::ctrl_home, 'x', 'y', 'z', keycode::esc}, 8, 0), keycode::esc);
  EXPECT_STREQ(text, "HELLO");
  EXPECT_EQ(cancel_flag, 1);
  EXPECT_EQ(field_on_screen(9), "HELLO   :") << "the old text, blanks up to the width";
}

TEST_F(LineEditorTest, FieldShowsFreeMarksAndTheCursorShapeOfTheMode) {
  mark_after_field(5);
  std::strcpy(text, "A");
  backend.push_keys({'B', keycode::left});
  int step = 0;
  backend.on_keys_exhausted([&] {
    ++step;
    pc::CursorInfo cursor = pc::bios_read_cursor(0);
    if (step == 1) {
      EXPECT_EQ(field_on_screen(6), std::string("AB") + kFree + kFree + kFree + ":");
      for (int column = kFieldColumn; column < kFieldColumn + 5; ++column)
        EXPECT_EQ(attr_at(kFieldRow, column), kNormal);
      EXPECT_EQ(cursor.row, kFieldRow);
      EXPECT_EQ(cursor.column, kFieldColumn + 1) << "on the B after Left";
      EXPECT_EQ(cursor.start, 6) << "overwrite mode: visible underline";
      EXPECT_EQ(cursor.end, 7);
      backend.push_key(keycode::ins);
      return true;
    }
    if (step == 2) {
      EXPECT_EQ(cursor.start, 0) << "insert mode: visible block";
      EXPECT_EQ(cursor.end, 7);
      backend.push_key(13);
      return true;
    }
    return false;
  });
  EXPECT_EQ(edit_field(text, "", 5, 0, 13, 13, 13), 13);
  EXPECT_EQ(field_on_screen(6), "AB   :") << "the final text without fill marks";
}

TEST_F(LineEditorTest, CallersCursorAndFocusComeBack) {
  cursor_block();
  show_cursor(1);
  const CursorState before = cursor_state;
  EXPECT_EQ(edit("X", {keycode::ins, 'Y', 13}), 13);
  EXPECT_EQ(cursor_state.visible, before.visible);
  EXPECT_EQ(cursor_state.start_line, before.start_line);
  EXPECT_EQ(cursor_state.end_line, before.end_line);
  EXPECT_EQ(active_window, &window);
  EXPECT_EQ(win_get_cursor(window), 0x0006) << "the window's cursor is back where the field started";
}

TEST_F(LineEditorTest, NeverWritesPastTheCallersBuffer) {
  // A buffer of 5 holds 4 characters whatever width the caller asks for.
  char small[5] = "AB";
  backend.push_text("CDEFGH");
  backend.push_key(13);
  EXPECT_EQ(edit_field(small, "", 40, 0, 13, 13, 13), 13);
  EXPECT_STREQ(small, "ABCD");

  // The working text holds at most 103 characters.
  char large[200] = {};
  backend.push_text(std::string(150, 'x'));
  backend.push_key(13);
  EXPECT_EQ(edit_field(large, "", 150, 0, 13, 13, 13), 13);
  EXPECT_EQ(std::strlen(large), EDIT_MAX_LENGTH);

  // An initial text without its NUL inside the buffer is cut to the buffer.
  char unterminated[4] = {'A', 'B', 'C', 'D'};
  backend.push_key(13);
  EXPECT_EQ(edit_field(unterminated, "", 10, 0, 13, 13, 13), 13);
  EXPECT_STREQ(unterminated, "ABC");
}

// A key typed on its own waits a tick before it is read, as the editor
// always has. Keys already queued (a paste, a held key) are read at once,
// every one of them and in order; a refused one among them beeps only briefly.
TEST_F(LineEditorTest, WaitsATickOnlyBeforeAKeyTypedAlone) {
  std::deque<uint16_t> typed{'a', 'b', 13};
  backend.on_keys_exhausted([&] {
    if (typed.empty()) return false;
    backend.push_key(typed.front());
    typed.pop_front();
    return true;
  });
  const uint32_t start = pc::bios_tick_count();
  EXPECT_EQ(edit_field(text, "", 10, 0, 13, 13, 13), 13);
  EXPECT_STREQ(text, "ab");
  EXPECT_GE(pc::bios_tick_count() - start, 6u) << "more than one tick before each of the three keys";
}

TEST_F(LineEditorTest, APastedKeyArrivesWholeWithoutWaiting) {
  const std::string pasted = "C:\\KEYS\\the pasted key of 32 characters!";
  ASSERT_EQ(pasted.size(), 40u);
  for (char c : pasted.substr(0, 20)) backend.push_key(static_cast<uint8_t>(c));
  backend.push_key(keycode::pgdn);  // refused: a beep, cut short
  for (char c : pasted.substr(20)) backend.push_key(static_cast<uint8_t>(c));
  backend.push_key(13);
  const uint64_t before = backend.clock_us();
  EXPECT_EQ(edit_field(text, "", 40, 0, 13, 13, 13), 13);
  EXPECT_EQ(std::string(text), pasted);
  EXPECT_EQ(beeps(), 1);
  // The headless machine spends 1 ms on every key read; not one tick of waiting more.
  EXPECT_LT(backend.clock_us() - before, 42'000u + 55'000u);
}

}  // namespace
