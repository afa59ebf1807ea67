// Question boxes: placement and width, each kind of answer, the answer
// buffer's limits, and what the box leaves behind.
#include "ui/ask_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screen/window.h"
#include "support/headless.h"
#include "ui/ui_fixture.h"

namespace {

using testsupport::attr_at;
using testsupport::char_at;
using testsupport::row_text;

// Owns the texts of a box description.
struct Texts {
  // The pointers refer to the owned strings and stay valid only while strings is left unchanged.
  explicit Texts(std::vector<std::string> entries) : strings(std::move(entries)) {
    for (const std::string& s : strings) pointers.push_back(s.c_str());
  }
  // Entries are read in order as the cases lay them out: title, allowed answer letters, line
  // count, then the lines.
  BoxText box() const { return pointers; }
  std::vector<std::string> strings;
  std::vector<const char*> pointers;
};

struct Rect {
  int top, left, bottom, right;
};

class AskBoxTest : public uitest::UiTest {
 protected:
  // Keys are queued before the box runs. Top row 25 centres the box (see PlacementAndWidth), and
  // colour set 2 draws the normal frame while set 1 draws the error frame.
  uint16_t ask(char kind, const Texts& texts, std::initializer_list<uint16_t> keys, int16_t top_row = 25,
               int16_t color_set = 2, uint16_t answer_len = 0) {
    backend.push_keys(keys);
    return ask_box(kind, top_row, texts.box(), &help, color_set, answer, answer_len);
  }

  // Looks at the box's frame corners while it waits for its answer.
  void expect_box_at(Rect r, uint8_t frame_attr = uitest::kFrame) {
    // Codes 201, 187, 200 and 188 are the double-line corners of code page 437, and 186 is its
    // vertical edge.
    EXPECT_EQ(char_at(r.top, r.left), 201) << r.top << "," << r.left << "\n" << testsupport::screen_dump();
    EXPECT_EQ(char_at(r.top, r.right), 187) << r.top << "," << r.right;
    EXPECT_EQ(char_at(r.bottom, r.left), 200) << r.bottom << "," << r.left;
    EXPECT_EQ(char_at(r.bottom, r.right), 188) << r.bottom << "," << r.right;
    EXPECT_EQ(attr_at(r.top, r.left), frame_attr);
    // A vertical edge just outside either side means the box came out wider than expected.
    if (r.left > 0) {
      EXPECT_NE(char_at(r.top + 1, r.left - 1), 186) << "wider than expected";
    }
    if (r.right < 79) {
      EXPECT_NE(char_at(r.top + 1, r.right + 1), 186) << "wider than expected";
    }
  }

  // The box's own help list, location 90, which F1 must pass to help while the caller's list stays
  // in place.
  HelpLocation help{1, {90}};
  char answer[100] = {};
};

TEST_F(AskBoxTest, AnyKeyBoxShowsItsTextAndLeavesEverythingAsItWas) {
  // The pattern makes any cell that the box fails to restore show up in the final comparison.
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  set_help_location({7});
  // A hidden block cursor, so the test can see the box switch to a visible underline and then
  // restore both.
  cursor_block();
  show_cursor(0);
  uitest::watch_help();
  const Texts texts({"Hi", "", "1", "Short"});

  when_waiting(
      [&] {
        // At least 35 columns wide so the closing line fits; centred.
        expect_box_at({10, 21, 14, 56});
        // The title sits in the top edge: six characters centred at columns 35 to 40 of a frame
        // spanning columns 21 to 56.
        EXPECT_EQ(row_text(10, 35, 6), "\x10 Hi \x11");
        EXPECT_EQ(attr_at(10, 37), uitest::kFrame);
        EXPECT_EQ(row_text(11, 22, 7), " Short ");
        EXPECT_EQ(row_text(12, 22, 34), std::string(34, ' '));
        // The interior is 34 columns: the 31-character prompt plus three blanks.
        EXPECT_EQ(row_text(13, 22, 34), std::string(" Press any key to continue ... ") + "   ");
        EXPECT_EQ(attr_at(11, 23), uitest::kNormal);
        pc::CursorInfo cursor = pc::bios_read_cursor(0);
        EXPECT_EQ(cursor.start, 6) << "a visible underline cursor while the box waits";
        EXPECT_EQ(cursor.row, 13);
      },
      {keycode::f1, 'x'});
  EXPECT_EQ(ask('A', texts, {}), 'x');
  EXPECT_EQ(uitest::help_calls, 1);
  EXPECT_EQ(uitest::help_seen.count, 1);
  EXPECT_EQ(uitest::help_seen.ids[0], 90);

  // After the box closes, the screen, the help list and the cursor must all be as they were before
  // the call.
  EXPECT_EQ(uitest::snapshot(), before);
  EXPECT_EQ(help_location.count, 1);
  EXPECT_EQ(help_location.ids[0], 7);
  EXPECT_EQ(cursor_state.visible, 0);
  EXPECT_EQ(cursor_state.start_line, 0) << "the caller's block shape is back";
  // Bit 0x20 of the BIOS cursor start line marks the cursor as hidden.
  EXPECT_EQ(pc::bios_read_cursor(0).start & 0x20, 0x20) << "and hidden again";
}

TEST_F(AskBoxTest, PlacementAndWidth) {
  struct Case {
    const char* name;
    char kind;
    std::vector<std::string> texts;
    int16_t top_row;
    uint16_t answer_len;
    Rect expected;
  };
  std::vector<std::string> many{"Many", "", "40"};
  for (int i = 0; i < 40; ++i) many.push_back("line " + std::to_string(i));
  // Width is the widest of title and lines plus the kind's extra, plus a blank on each side. For
  // example, "Which key" is 9 wide, 12 with the C field and 14 inside the frame, giving 16 columns
  // from 31 to 46. Likewise "Delete ALL these files" gives 22 + 9 + 2 = 33 inside, from column 22
  // to 56. A negative or missing count leaves only the 9-column prompt, 11 inside, and a count
  // above the lines given stops at the lines there are.
  const std::vector<Case> cases{
      {"title longer than every line", 'Y', {"A rather long title here", "", "1", "x"}, 25, 0, {11, 23, 13, 54}},
      {"Y counts 9 more on the last line",
       'Y',
       {"T", "", "2", "ab", "Delete ALL these files"},
       25,
       0,
       {10, 22, 13, 56}},
      {"C counts 3 more", 'C', {"Key", "ABCDEFGHIJ", "1", "Which key"}, 25, 0, {11, 31, 13, 46}},
      {"S counts the answer length", 'S', {"Name", "", "1", "File:"}, 25, 50, {11, 10, 13, 68}},
      {"answer keys: a last line as wide as the box adds one",
       'K',
       {"T", "ABC", "1", "Choose A, B or C"},
       25,
       0,
       {11, 29, 13, 49}},
      {"a given top row is kept", 'Y', {"T", "", "1", "ok?"}, 3, 0, {3, 31, 5, 46}},
      {"a negative top row centres", 'Y', {"T", "", "1", "ok?"}, -1, 0, {11, 31, 13, 46}},
      {"a line wider than the screen is cut to the screen",
       'Y',
       {"T", "", "1", std::string(90, 'x')},
       25,
       0,
       {11, 0, 13, 79}},
      {"count with blanks, tab and sign", 'Y', {"T", "", "  \t+2", "a", "b"}, 25, 0, {10, 32, 13, 45}},
      {"negative count: no lines, one row", 'Y', {"T", "", "-3", "a"}, 25, 0, {11, 33, 13, 45}},
      {"count beyond the lines given", 'Y', {"T", "", "999", "a", "b"}, 25, 0, {10, 32, 13, 45}},
      {"count beyond the screen", 'A', many, 25, 0, {0, 21, 24, 56}},
      {"no count entry at all", 'Y', {"Short"}, 25, 0, {11, 33, 13, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Texts texts(c.texts);
    const uitest::Screen before = uitest::snapshot();
    // Esc ends every kind of box here, after its frame has been checked in place.
    when_waiting([&] { expect_box_at(c.expected); }, {keycode::esc});
    std::strcpy(answer, "");
    EXPECT_EQ(ask(c.kind, texts, {}, c.top_row, 2, c.answer_len), keycode::esc);
    // Each box must give back exactly the screen it covered.
    EXPECT_EQ(uitest::snapshot(), before);
  }
}

TEST_F(AskBoxTest, LinesShowOnePerRowAndNoMore) {
  const Texts texts({"T", "", "2", "first", "", "not shown"});
  when_waiting(
      [&] {
        expect_box_at({10, 33, 13, 45});
        EXPECT_EQ(row_text(11, 34, 7), " first ");
        // The empty second line still takes its row, and that row carries the Y/N prompt. The
        // third line lies beyond the count of 2 and never shows.
        EXPECT_EQ(row_text(12, 34, 9), "  (Y/N)? ") << "an empty line gives an empty row";
      },
      {'n'});
  EXPECT_EQ(ask('Y', texts, {}), 'N');
}

TEST_F(AskBoxTest, YesNoBoxTakesEitherCaseAndBeepsAtEverythingElse) {
  struct Case {
    std::vector<uint16_t> keys;
    uint16_t result;
    int beeps;
  };
  // Answers come back upper case, 'y' as 89 and 'N' as 78. Esc returns 27. Every other key beeps
  // once, Enter and Home included.
  const std::vector<Case> cases{{{'y'}, 89, 0},
                                {{'N'}, 78, 0},
                                {{'x', keycode::home, 13, ' ', 'n'}, 78, 4},
                                {{'q', keycode::esc}, 27, 1}};
  const Texts texts({"Sure", "", "1", "Overwrite it"});
  for (const Case& c : cases) {
    const int before = beeps();
    for (uint16_t key : c.keys) backend.push_key(key);
    EXPECT_EQ(ask('Y', texts, {}), c.result);
    EXPECT_EQ(beeps() - before, c.beeps) << c.result;
  }
  EXPECT_EQ(cancel_flag, 0) << "Esc in a Y box is no line edit";
}

TEST_F(AskBoxTest, CharacterBox) {
  const Texts texts({"Key", "ABCDEFGHIJ", "1", "Which key"});
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    uint16_t result;
    const char* answer;
    int beeps;
    int16_t cancel;
  };
  // The answer holds the proposal "A" before each case, and only letters from "ABCDEFGHIJ" are
  // taken, so 'b' and 'K' beep. Enter on an emptied field returns 0. Esc returns 27, sets
  // cancel_flag and puts the proposal back.
  const std::vector<Case> cases{
      {"typed over the proposal", {'B', 13}, 'B', "B", 0, 0},
      {"kept", {13}, 'A', "A", 0, 0},
      {"emptied", {keycode::del, 13}, 0, "", 0, 0},
      {"refused characters", {'b', 'K', 13}, 'A', "A", 2, 0},
      {"Esc keeps the proposal", {'C', keycode::esc}, 27, "A", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(answer, "A");
    cancel_flag = 0;
    const int before = beeps();
    for (uint16_t key : c.keys) backend.push_key(key);
    EXPECT_EQ(ask_box('C', 25, texts.box(), &help, 1, answer, 0), c.result);
    EXPECT_STREQ(answer, c.answer);
    EXPECT_EQ(beeps() - before, c.beeps);
    EXPECT_EQ(cancel_flag, c.cancel);
  }

  // The field sits right behind the last line, in the error colors.
  std::strcpy(answer, "A");
  when_waiting(
      [&] {
        expect_box_at({11, 31, 13, 46}, uitest::kErrorFrame);
        // The field starts right after "Which key", at column 42, where the cursor waits.
        EXPECT_EQ(row_text(12, 32, 11), " Which keyA");
        EXPECT_EQ(attr_at(12, 42), uitest::kErrorText);
        EXPECT_EQ(pc::bios_read_cursor(0).column, 42);
      },
      {13});
  EXPECT_EQ(ask_box('C', 25, texts.box(), &help, 1, answer, 0), 'A');
}

TEST_F(AskBoxTest, TextBox) {
  const Texts texts({"Name", "", "1", "File:"});
  std::strcpy(answer, "OLD");
  // Enter in an S box returns 0, and the typed text replaces the old answer from its first
  // character.
  EXPECT_EQ(ask('S', texts, {'N', 'E', 'W', 'S', 13}, 25, 2, 10), 0);
  EXPECT_STREQ(answer, "NEWS") << "the field starts on the first character, in overwrite mode";
  // Esc returns 27, leaves the earlier answer untouched and sets cancel_flag.
  EXPECT_EQ(ask('S', texts, {'X', keycode::esc}, 25, 2, 10), keycode::esc);
  EXPECT_STREQ(answer, "NEWS");
  EXPECT_EQ(cancel_flag, 1);
}

TEST_F(AskBoxTest, TextBoxNeverWritesPastTheAnswerBuffer) {
  const Texts texts({"Name", "", "1", "File:"});
  char small[8] = "AB";
  // End moves past "AB", so the z's are appended. Though 50 is asked for, only five fit: 2 + 5
  // letters + NUL fill small[8].
  backend.push_keys({keycode::end});
  backend.push_text(std::string(20, 'z'));
  backend.push_key(13);
  EXPECT_EQ(ask_box('S', 25, texts.box(), &help, 2, small, 50), 0);
  EXPECT_STREQ(small, "ABzzzzz");

  char large[200] = {};
  backend.push_text(std::string(150, 'y'));
  backend.push_key(13);
  EXPECT_EQ(ask_box('S', 25, texts.box(), &help, 2, large, 150), 0);
  // With 150 asked for and room for 200, the length stops at BOX_ANSWER_MAX.
  EXPECT_EQ(std::strlen(large), BOX_ANSWER_MAX);

  // A one-character box with room for nothing but the NUL takes nothing.
  char none[1] = {};
  backend.push_keys({'x', 13});
  EXPECT_EQ(ask_box('C', 25, texts.box(), &help, 2, none, 0), 0);
  EXPECT_EQ(none[0], '\0');
}

TEST_F(AskBoxTest, AnswerKeyBox) {
  const Texts keys({"Exists", "YNA", "1", "Yes, No or All"});
  // 'q', Up and '1' are not in "YNA" and beep, three times in all. 'a' is folded to 'A' and
  // accepted.
  EXPECT_EQ(ask('K', keys, {'q', keycode::up, '1', 'a'}), 'A');
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(ask('K', keys, {keycode::esc}), keycode::esc);

  const Texts any({"Any", "", "1", "Press a key"});
  // With no answer letters any key answers, Up included, so the beep count stays at 3.
  EXPECT_EQ(ask('K', any, {keycode::up}), keycode::up);
  EXPECT_EQ(ask('K', any, {'q'}), 'Q') << "keys come folded to upper case";
  EXPECT_EQ(beeps(), 3);
}

TEST_F(AskBoxTest, EmptyHelpListGivesLocationZero) {
  uitest::watch_help();
  // Count 0 with a leftover id 55: help must receive count 0 and id 0, not 55.
  help = HelpLocation{0, {55}};
  const Texts texts({"T", "", "1", "x"});
  EXPECT_EQ(ask('A', texts, {keycode::f1, 13}), 13);
  EXPECT_EQ(uitest::help_seen.count, 0);
  EXPECT_EQ(uitest::help_seen.ids[0], 0);
}

// A click on the Y or the N of " (Y/N)? " answers as the key does, wherever
// the prompt falls; a click anywhere else does nothing.
TEST_F(AskBoxTest, ClicksOnYAndNAnswerAsTheirKeys) {
  const Texts one_line({"T", "", "1", "ok?"});
  const Texts prompt_on_an_empty_row({"T", "", "2", "first", ""});
  const Texts long_last_line({"Delete", "", "2", "ab", "Delete ALL these files"});
  // Three layouts put the prompt after a short line, on an empty row and after a long line.
  for (const Texts* texts : {&one_line, &prompt_on_an_empty_row, &long_last_line}) {
    auto run = [&] { return int{ask_box('Y', 25, texts->box(), &help, 2)}; };
    for (uint16_t typed : {uint16_t{'Y'}, uint16_t{'N'}}) {
      const testsupport::Trace by_key = testsupport::trace_inputs(backend, {testsupport::key_input(typed)}, run);
      // Where the prompt's letter is on the screen the key was typed at.
      int row = -1, column = -1;
      // Finds "(Y/N)" on the screen recorded at the first wait of the keyed run. Y is one column
      // past '(' and N is three.
      for (int r = 0; r < 25 && row < 0; ++r) {
        for (int c = 0; c + 4 < 80; ++c) {
          auto at = [&](int k) {
            return static_cast<char>(by_key.screens[0][static_cast<size_t>(r * 80 + c + k)] & 0xFF);
          };
          if (at(0) == '(' && at(1) == 'Y' && at(2) == '/' && at(3) == 'N' && at(4) == ')') {
            row = r;
            column = c + (typed == 'Y' ? 1 : 3);
            break;
          }
        }
      }
      ASSERT_GE(row, 0) << texts->strings[3];
      const testsupport::Trace by_click = testsupport::trace_inputs(backend, {testsupport::click_at(row, column)}, run);
      EXPECT_EQ(by_click.result, typed) << texts->strings[3];
      // The click run must match the key run in result and in every recorded screen, without a
      // beep.
      EXPECT_EQ(by_click.screens, by_key.screens) << texts->strings[3];
      EXPECT_EQ(by_click.beeps, 0u);
    }
  }

  // The box of one_line sits at rows 11 to 13, columns 31 to 46; Y is at 12,38.
  const pc::MouseEvent elsewhere[] = {
      {pc::MouseAction::press, pc::MouseButton::left, 12, 37},   // the bracket
      {pc::MouseAction::press, pc::MouseButton::left, 12, 39},   // the slash
      {pc::MouseAction::press, pc::MouseButton::left, 12, 33},   // the question's text
      {pc::MouseAction::press, pc::MouseButton::left, 11, 38},   // the frame above the Y
      {pc::MouseAction::press, pc::MouseButton::left, 3, 3},     // off the box
      {pc::MouseAction::press, pc::MouseButton::right, 12, 38},  // the right button on the Y
      {pc::MouseAction::release, pc::MouseButton::left, 12, 38},
      {pc::MouseAction::wheel_down, pc::MouseButton::none, 12, 38},
  };
  // Each event is followed by an 'n'. The event must change nothing on screen and beep nothing, so
  // the 'n' is what answers.
  for (const pc::MouseEvent& event : elsewhere) {
    const testsupport::Trace t =
        testsupport::trace_inputs(backend, {pc::InputEvent::of_mouse(event), testsupport::key_input('n')},
                                  [&] { return int{ask_box('Y', 25, one_line.box(), &help, 2)}; });
    EXPECT_EQ(t.result, 'N') << int{event.row} << "," << int{event.column};
    EXPECT_EQ(t.screens[1], t.screens[0]) << int{event.row} << "," << int{event.column};
    EXPECT_EQ(t.beeps, 0u) << int{event.row} << "," << int{event.column};
  }
  // Confirms the Y really is at row 12, column 38 on the screen recorded while the box waited.
  EXPECT_EQ(testsupport::trace_inputs(backend, {testsupport::key_input('n')},
                                      [&] { return int{ask_box('Y', 25, one_line.box(), &help, 2)}; })
                    .screens[0][12 * 80 + 38] &
                0xFF,
            'Y');
}

// Boxes other than Y/N do not answer the mouse: a click is not "any key".
TEST_F(AskBoxTest, OtherBoxesPassOverClicks) {
  const Texts texts({"T", "", "1", "Note"});
  const testsupport::Trace t =
      testsupport::trace_inputs(backend, {testsupport::click_at(12, 38), testsupport::key_input('z')},
                                [&] { return int{ask_box('A', 25, texts.box(), &help, 2)}; });
  // The click is neither answered nor beeped at, and 'z' ends the box, returned as typed.
  EXPECT_EQ(t.result, 'z');
  EXPECT_EQ(t.beeps, 0u);
}

}  // namespace
