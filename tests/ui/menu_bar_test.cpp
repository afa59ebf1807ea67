// The main menu bar: layout, moving around, hot keys, Esc, and what the menu
// leaves behind.
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/command_loop.h"
#include "screen/window.h"
#include "support/headless.h"
#include "ui/ui_fixture.h"

namespace {

using testsupport::attr_at;
using testsupport::char_at;
using testsupport::row_text;
using uitest::kHighlight;
using uitest::kNormal;

// Short names for the key codes, so each case's key list reads as the keystrokes a user would
// type.
constexpr uint16_t Enter = keycode::enter, Esc = keycode::esc, Up = keycode::up, Down = keycode::down,
                   Left = keycode::left, Right = keycode::right, Home = keycode::home;

// Bar titles start at screen column 13 (bar at column 8, interior column 4)
// and take 9 columns each.
constexpr int title_column(int menu) { return 13 + 9 * menu; }

// Builds the main menu for every test on top of UiTest's colors and beeps. Adds run(), which feeds
// menu_run scripted keys and lets a test look at the screen while the menu waits.
class MenuBarTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // main_menu is built before each test, since every test passes it to menu_run or reads its
    // tables.
    menu_build();
  }

  // Runs the menu from `start` with the keys; `look` sees the screen when
  // the keys are used up, and then the menu is left through Quit.
  CommandId run(CommandId start, std::initializer_list<uint16_t> keys, std::function<void()> look = nullptr) {
    // The given keys are queued first. An empty list means look sees the screen exactly as
    // menu_run draws it for start.
    backend.push_keys(keys);
    // After the scripted keys run out, look is called, then Home, Q, E take the menu back to
    // Manual, pull down Quit and choose its E item. Without these keys menu_run would wait for
    // input forever; with them every run ends on 601, as the first test checks.
    when_waiting(look, {Home, 'Q', 'E'});
    return menu_run(main_menu, start);
  }

  // The description strip's one row, blanked to the end.
  static std::string strip_shows(const std::string& description) {
    // One blank, then the text, padded to 78 columns, which is the width between the strip's side
    // frames at columns 0 and 79. A 10-character description gives 1 + 10 + 67 blanks.
    std::string row = " " + description;
    row.resize(78, ' ');
    return row;
  }
};

// Start id 100 means the bar with its first title highlighted and no menu pulled down. F1 is taken
// by the help handler, so it must not beep as a refused menu key.
TEST_F(MenuBarTest, FirstCallShowsTheBarWithManualHighlighted) {
  // Installs record_help, so the help location at the moment F1 is pressed can be checked after
  // the run.
  uitest::watch_help();
  const CommandId chosen = run(100, {keycode::f1}, [] {
    // The bar, rows 0 to 2, columns 8 to 70, titled in its top border.
    EXPECT_EQ(char_at(0, 8), 201);
    EXPECT_EQ(char_at(0, 70), 187);
    EXPECT_EQ(char_at(2, 8), 200);
    EXPECT_EQ(char_at(2, 70), 188);
    EXPECT_EQ(char_at(0, 7), ' ');
    EXPECT_EQ(char_at(0, 71), ' ');
    EXPECT_EQ(attr_at(0, 9), uitest::kFrame);
    EXPECT_EQ(row_text(0, 28, 22), "\x10 Cloakbox Lite v1.1 \x11");
    EXPECT_EQ(row_text(1, 9, 61), "    Manual   Encrypt  Decrypt  FileStat Install  Quit        ");
    // A title takes 9 columns but only its 8 label columns are highlighted. The ninth, and the
    // next title, stay normal.
    for (int column = title_column(0); column < title_column(0) + 8; ++column)
      EXPECT_EQ(attr_at(1, column), kHighlight) << column;
    EXPECT_EQ(attr_at(1, title_column(0) + 8), kNormal);
    EXPECT_EQ(attr_at(1, title_column(1)), kNormal);
    // No pull-down.
    EXPECT_EQ(char_at(2, 11), 205);
    EXPECT_EQ(row_text(3), std::string(80, ' '));
    // The description strip.
    EXPECT_EQ(char_at(22, 0), 201);
    EXPECT_EQ(char_at(24, 79), 188);
    EXPECT_EQ(row_text(22, 24, 31), "\x10 Help for selected menu item \x11");
    EXPECT_EQ(row_text(23, 1, 78), strip_shows("On-Line manual.  Use F1 in specific areas for more information."));
    EXPECT_EQ(attr_at(23, 2), kNormal);
    // F1 shows the menu's two help pages; the cursor is hidden.
    EXPECT_EQ(help_location.count, 2);
    EXPECT_EQ(help_location.ids[0], 20);
    EXPECT_EQ(help_location.ids[1], 21);
    // Bit 0x20 of the cursor's start line is the BIOS way of hiding the cursor.
    EXPECT_EQ(pc::bios_read_cursor(0).start & 0x20, 0x20);
  });
  // 601 comes from the Home, Q, E that run() appends, not from F1.
  EXPECT_EQ(chosen, 601);
  EXPECT_EQ(uitest::help_calls, 1);
  EXPECT_EQ(uitest::help_seen.count, 2);
  EXPECT_EQ(beeps(), 0) << "F1 never reaches the menu";
}

// Start ids read as menu times 100 plus item. 302 is the third title, Decrypt, with its second
// item, Type Name, highlighted; item 0 means bar level.
TEST_F(MenuBarTest, StartIdReopensThePullDownOnTheItem) {
  run(302, {}, [] {
    // Decrypt's pull-down hangs from the bar on T-pieces, columns 29 to 42.
    EXPECT_EQ(char_at(2, 29), 203);
    EXPECT_EQ(char_at(2, 42), 203);
    EXPECT_EQ(char_at(5, 29), 200);
    EXPECT_EQ(char_at(5, 42), 188);
    EXPECT_EQ(char_at(3, 29), 186);
    EXPECT_EQ(char_at(6, 29), ' ');
    EXPECT_EQ(row_text(3, 30, 12), " SelectMenu ");
    EXPECT_EQ(row_text(4, 30, 12), " Type Name  ");
    EXPECT_EQ(attr_at(4, 30), kNormal);
    // An item row is a blank, the 10-column label and a blank, and only the label columns take the
    // highlight.
    for (int column = 31; column < 41; ++column) {
      EXPECT_EQ(attr_at(4, column), kHighlight) << column;
      EXPECT_EQ(attr_at(3, column), kNormal) << column;
    }
    // Pull-down k's interior starts at 12 + 9k, one column before title_column(k) = 13 + 9k. The
    // label's leading blank makes the text line up: for Decrypt, interior 30 and text 31.
    EXPECT_EQ(title_column(2), 31) << "the labels line up under their title";
    EXPECT_EQ(attr_at(1, title_column(2)), kHighlight);
    EXPECT_EQ(attr_at(1, title_column(0)), kNormal);
    EXPECT_EQ(row_text(23, 1, 78), strip_shows("Type the name.  No need for a directory, I know the file's name."));
  });
}

// A patterned screen lets every restored cell be compared against the snapshot taken before the
// menu ran.
TEST_F(MenuBarTest, MovingThePullDownRestoresWhatItCovered) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  // Start 101 pulls down Manual; Right must put back what Manual's pull-down covered and open
  // Encrypt's. Only columns 11 to 19 are compared, because from column 20 Encrypt's own pull-down
  // now lies.
  run(101, {Right}, [&] {
    // Manual's pull-down (rows 2-9, columns 11-22) is gone, Encrypt's is open
    // with its first item highlighted.
    for (int row = 3; row <= 9; ++row)
      for (int column = 11; column <= 19; ++column)
        EXPECT_EQ(testsupport::cell_at(row, column), before[static_cast<size_t>(row * 80 + column)])
            << row << "," << column;
    EXPECT_EQ(char_at(2, 11), 205) << "the bar's border is back";
    EXPECT_EQ(char_at(2, 20), 203);
    EXPECT_EQ(char_at(2, 33), 203);
    EXPECT_EQ(row_text(3, 21, 12), " SelectMenu ");
    EXPECT_EQ(attr_at(3, 22), kHighlight);
    EXPECT_EQ(attr_at(4, 22), kNormal);
    EXPECT_EQ(attr_at(1, title_column(1)), kHighlight);
    EXPECT_EQ(attr_at(1, title_column(0)), kNormal);
    EXPECT_EQ(row_text(23, 1, 78),
              strip_shows("Select the file to encrypt from a directory listing using a color bar."));
  });
}

// Each case runs a fresh menu from its start id. It checks the command, the beeps for refused
// keys, that every key was read, and that no window stays open. A letter with no matching title or
// item beeps, as 'e' does inside Manual's pull-down instead of jumping to Encrypt.
TEST_F(MenuBarTest, KeysAndHotKeys) {
  constexpr uint16_t End = keycode::end, PgUp = keycode::pgup, PgDn = keycode::pgdn, F2 = 0x3C00;
  struct Case {
    const char* name;
    CommandId start;
    std::vector<uint16_t> keys;
    CommandId result;
    int beeps;
  };
  const std::vector<Case> cases{
      {"Left on the first title goes to the last", 100, {Left, Enter, Enter}, 601, 0},
      {"Right on the last title goes to the first", 600, {Right, Down, Enter}, 101, 0},
      {"Right moves an open pull-down, first item", 601, {Right, Enter}, 101, 0},
      {"Left moves an open pull-down, first item", 101, {Left, Enter}, 601, 0},
      {"Right from Type Name highlights SelectMenu", 302, {Right, Enter}, 401, 0},
      {"Down on the last item goes to the first", 106, {Down, Enter}, 101, 0},
      {"Up on the first item goes to the last", 101, {Up, Enter}, 106, 0},
      {"Space is Right at bar level", 100, {' ', Enter, Enter}, 201, 0},
      {"Space is Down in a pull-down", 201, {' ', Enter}, 202, 0},
      {"title hot key opens, item hot key chooses", 100, {'i', 's'}, 503, 0},
      {"item hot key in Install", 501, {'s'}, 503, 0},
      {"item hot key in Manual", 101, {'c'}, 102, 0},
      {"upper-case hot keys too", 100, {'F', 'T'}, 402, 0},
      {"hot key with a sign in the label", 500, {Enter, 'l'}, 507, 0},
      {"no title starts with S", 100, {'s', 'q', 'e'}, 601, 1},
      {"keys without meaning at bar level", 100, {Up, End, PgUp, F2, 'z', Enter, Enter}, 101, 5},
      {"keys without meaning in a pull-down", 101, {End, 'z', 'e', PgDn, Enter}, 101, 4},
      {"Esc at bar level opens Quit", 100, {Esc, Enter}, 601, 0},
      {"Esc again closes Quit and keeps it highlighted", 100, {Esc, Esc, Right, Enter, Enter}, 101, 0},
      {"Esc in a pull-down keeps its title", 302, {Esc, Enter, Enter}, 301, 0},
      {"Home in a pull-down closes it on Manual", 302, {Home, Enter, Enter}, 101, 0},
      {"Home at bar level goes to Manual", 400, {Home, Down, Enter}, 101, 0},
      {"an item beyond the menu starts at bar level", 209, {Enter, Enter}, 201, 0},
      {"a menu beyond the bar starts on Manual", 900, {Enter, Enter}, 101, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = beeps();
    for (uint16_t key : c.keys) backend.push_key(key);
    EXPECT_EQ(menu_run(main_menu, c.start), c.result);
    EXPECT_EQ(beeps() - before, c.beeps);
    // No keys may be left over; any left would be read by the next case and change its result.
    EXPECT_EQ(backend.keys_left(), 0u);
    EXPECT_EQ(window_count, 0) << "the menu's windows are gone";
  }
}

TEST_F(MenuBarTest, EscapeKeyEscLeavesTheMenuWithZero) {
  // A copy, so changing escape_key leaves main_menu as the other tests expect.
  MenuBar bar = main_menu;
  bar.escape_key = static_cast<char>(keycode::esc);
  backend.push_keys({Esc});
  // With Esc as escape_key, Esc at bar level returns 0 instead of pulling down Quit.
  EXPECT_EQ(menu_run(bar, 100), 0);
  backend.push_keys({Esc, Esc});
  EXPECT_EQ(menu_run(bar, 201), 0) << "the first Esc only closes the pull-down";
}

// After choosing a command the menu must leave the screen, the help location and the caller's
// cursor exactly as it found them.
TEST_F(MenuBarTest, ScreenCursorAndHelpLocationComeBack) {
  uitest::fill_screen_with_pattern();
  const uitest::Screen before = uitest::snapshot();
  // Ids 7 and 8 differ from the menu's own help pages (20, 21), so a location not put back would
  // show.
  set_help_location({7, 8});
  cursor_block();
  show_cursor(1);
  backend.push_keys({'m', 'c'});
  EXPECT_EQ(menu_run(main_menu, 100), 102);
  EXPECT_EQ(uitest::snapshot(), before);
  EXPECT_EQ(help_location.count, 2);
  EXPECT_EQ(help_location.ids[0], 7);
  EXPECT_EQ(help_location.ids[1], 8);
  EXPECT_EQ(cursor_state.visible, 1);
  EXPECT_EQ(cursor_state.start_line, 0);
  // A start line of 0 without the 0x20 bit is the visible block cursor set before the run.
  EXPECT_EQ(pc::bios_read_cursor(0).start, 0) << "visible block again";
}

// Checks the menu tables themselves: every label fills its menu's width, every description fits
// the strip, and no two entries in one menu share a first letter, which is the hot key.
TEST_F(MenuBarTest, LabelsFillTheirWidthAndHotKeysDiffer) {
  const MenuBar& bar = main_menu;
  ASSERT_EQ(bar.item_count[0], 6);
  // Row 0 holds the bar titles and rows 1 to item_count[0] hold each menu's items, so the loop
  // includes the last row.
  for (int row = 0; row <= bar.item_count[0]; ++row) {
    const int count = row == 0 ? bar.item_count[0] : bar.item_count[row];
    ASSERT_GT(count, 0) << row;
    std::string first_letters;
    for (int i = 0; i < count; ++i) {
      ASSERT_NE(bar.labels[row][i], nullptr) << row << "," << i;
      ASSERT_NE(bar.descriptions[row][i], nullptr) << row << "," << i;
      EXPECT_EQ(std::strlen(bar.labels[row][i]), bar.label_width[row]) << bar.labels[row][i];
      // A blank and the text must stay off the strip's last column, where a
      // write would scroll the one-row strip blank.
      EXPECT_LE(std::strlen(bar.descriptions[row][i]), 76u) << bar.descriptions[row][i];
      // A repeated first letter would leave two entries on one hot key.
      EXPECT_EQ(first_letters.find(bar.labels[row][i][0]), std::string::npos) << bar.labels[row][i];
      first_letters += bar.labels[row][i][0];
    }
  }
}

// The mouse: each click gives the same screens and the same command as the
// keys it stands for.
class MenuMouseTest : public MenuBarTest {
 protected:
  using Inputs = std::vector<pc::InputEvent>;
  // Runs the menu from 100 with the inputs and records the command, the beeps and the screen at
  // each wait, so a mouse run can be compared with a key run step by step.
  testsupport::Trace trace(Inputs inputs) {
    return testsupport::trace_inputs(backend, std::move(inputs), [] { return int{menu_run(main_menu, 100)}; });
  }
  static pc::InputEvent key(uint16_t code) { return testsupport::key_input(code); }
  static pc::InputEvent title(int menu) { return testsupport::click_at(1, title_column(menu)); }
  // Pull-down k hangs at column 11 + 9k; its items start on row 3.
  static pc::InputEvent item(int menu, int i) { return testsupport::click_at(3 + i, 12 + 9 * menu + 4); }
};

// A click and the key it stands for must give the same command, the same beeps and the same screen
// at every step. A result above 100 shows a command was really chosen.
TEST_F(MenuMouseTest, ClicksDoWhatTheirKeysDo) {
  struct Case {
    const char* what;
    Inputs keys;
    Inputs clicks;
  };
  const Case cases[] = {
      {"a title pulls its menu down", {key('E'), key(Enter)}, {title(1), key(Enter)}},
      {"the last letter of a title",
       {key('F'), key(Enter)},
       {testsupport::click_at(1, title_column(3) + 7), key(Enter)}},
      {"the next title while one is down", {key('E'), key(Right), key(Enter)}, {title(1), title(2), key(Enter)}},
      {"the title before", {key('F'), key(Left), key(Enter)}, {title(3), title(2), key(Enter)}},
      {"a title far off", {key('M'), key(Left), key(Enter)}, {title(0), title(5), key(Enter)}},
      {"an item carries out its command", {key('I'), key('P')}, {title(4), item(4, 3)}},
      {"the first item of the Manual", {key('M'), key('Q')}, {title(0), item(0, 0)}},
      {"the last item of a menu", {key('I'), key('L')}, {title(4), item(4, 6)}},
      {"a click off the pull-down closes it",
       {key('D'), key(Esc), key(Home), key(Enter), key(Enter)},
       {title(2), testsupport::click_at(15, 40), key(Home), key(Enter), key(Enter)}},
      {"a click on the bar's frame closes it too",
       {key('Q'), key(Esc), key('Q'), key('E')},
       {title(5), testsupport::click_at(0, 40), title(5), item(5, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::Trace by_keys = trace(c.keys);
    const testsupport::Trace by_mouse = trace(c.clicks);
    EXPECT_EQ(by_mouse.result, by_keys.result);
    EXPECT_GT(by_keys.result, 100);
    EXPECT_EQ(by_mouse.beeps, by_keys.beeps);
    // Asserted, so the loop below never indexes past the shorter list of screens.
    ASSERT_EQ(by_mouse.screens.size(), by_keys.screens.size());
    for (size_t i = 0; i < by_keys.screens.size(); ++i) EXPECT_EQ(by_mouse.screens[i], by_keys.screens[i]) << i;
  }
}

// Clicks where nothing answers change nothing, sound nothing and are never
// taken for Esc (which on the bar would pull down Quit).
TEST_F(MenuMouseTest, ClicksWhereNothingAnswersDoNothing) {
  // Both events land on row 1, column 22, Encrypt's title, yet neither is a left-button press, so
  // neither may open it.
  const pc::InputEvent right_button = pc::InputEvent::of_mouse({pc::MouseAction::press, pc::MouseButton::right, 1, 22});
  const pc::InputEvent release = pc::InputEvent::of_mouse({pc::MouseAction::release, pc::MouseButton::left, 1, 22});
  struct Case {
    const char* what;
    Inputs before;  // brings the menu where the click lands
    pc::InputEvent click;
  };
  const Case cases[] = {
      {"off the bar with nothing down", {}, testsupport::click_at(12, 40)},
      {"between two titles", {}, testsupport::click_at(1, title_column(1) - 1)},
      {"left of the first title", {}, testsupport::click_at(1, 10)},
      {"right of the last title", {}, testsupport::click_at(1, title_column(6))},
      {"the right button on a title", {}, right_button},
      {"a release on a title", {}, release},
      {"the wheel", {}, testsupport::wheel_turn(true)},
      {"the open menu's own title", {key('E')}, title(1)},
      {"the pull-down's frame", {key('E')}, testsupport::click_at(2, 22)},
      {"the pull-down's side", {key('E')}, testsupport::click_at(4, 20)},
      {"the pull-down's bottom", {key('E')}, testsupport::click_at(5, 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Home, Enter, Enter end every case on 101, so any effect of the click would show in the
    // result.
    Inputs inputs = c.before;
    inputs.push_back(c.click);
    inputs.push_back(key(Home));
    inputs.push_back(key(Enter));
    inputs.push_back(key(Enter));
    const testsupport::Trace t = trace(inputs);
    const size_t at_click = c.before.size();
    // The screens recorded just before and just after the click must match, so the click changed
    // nothing.
    EXPECT_EQ(t.screens[at_click + 1], t.screens[at_click]);
    // No beep either: a click where nothing answers is ignored, not refused.
    EXPECT_EQ(t.beeps, 0u);
    EXPECT_EQ(t.result, 101);
  }
}

}  // namespace
