// The context help and manual viewers on the headless screen: the window,
// paging by key, the footer, the empty list, F1 inside each viewer, and the
// screen, cursor and help location they leave behind.
#include "help/help_viewer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "help/help_fixture.h"
#include "platform/pc/pc.h"
#include "screen/cursor.h"
#include "screen/keyboard.h"
#include "screen/window.h"
#include "screen/window_output.h"
#include "state/help_location.h"

namespace {

using helptest::HelpTest;
using helptest::KeyScript;
using helptest::Page;
using helptest::Shot;

// Cell attributes are compared against these three values; the main text and the footer's two
// colours are the same byte, so a check at a spot cannot tell footer text from frame text.
constexpr uint8_t kTextAttr = 0x1E;    // alternate background, main text
constexpr uint8_t kViewerAttr = 0x13;  // alternate background, secondary text
constexpr uint8_t kFrameAttr = 0x13;   // alternate background, border text

const std::string kHelpTitle = "\x10 Context Sensitive Help -- Use Home, End, PgUp, and PgDn to move around \x11";
const std::string kManualTitle = "\x10 On-Line Users' Manual -- Use Home, End, PgUp, and PgDn to move around \x11";

// Reads row 23 from column 3 for 76 columns and trims trailing blanks; on an all-blank row
// find_last_not_of gives npos, npos + 1 wraps to 0, and the result is the empty string.
std::string footer(const Shot& shot) {
  std::string text = shot.text(23, 3, 76);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The memory figure is fixed at 1021k, so this only matches shots taken with the fixture's default
// free memory; FirstPageLayout sets its own amount and spells its footer out instead.
std::string footer_for(int location, int page, int count) {
  return "Free system memory 1021k.  Location " + std::to_string(location) + " page " + std::to_string(page) + " of " +
         std::to_string(count) + ".  Press any key.";
}

// Compares every cell, character and attribute together; the cursor is not part of the comparison.
bool same_screen(const Shot& a, const Shot& b) { return a.frame.cells == b.frame.cells; }

class ViewerTest : public HelpTest {
 protected:
  // The help file holds ids 20, 21 and 22 for the three pages plus id 5, which F1 inside the
  // manual shows; the location list is 20, 21, 22 in order, so page n shows id 19 + n.
  void SetUp() override {
    HelpTest::SetUp();
    set_context_help_handler(help_context);
    write_help({{20, "Page one"}, {21, "Page two"}, {22, "Page three"}, {5, "Using the manual"}});
    set_help_location({20, 21, 22});
  }

  // Runs read_key with the script (its first key F1 opens help); read_key
  // must hand back 'x' once help is left.
  std::vector<Shot> help_with_keys(std::vector<uint16_t> keys) {
    // The trailing 'x' is read only after help closes, so a script that ends help too early or too
    // late fails the read_key check or leaves keys unread.
    keys.push_back('x');
    KeyScript script(backend, keys);
    EXPECT_EQ(read_key(), 'x');
    EXPECT_TRUE(script.finished());
    return script.shots();
  }

  // manual_show is called directly rather than through read_key, so no trailing key is added and
  // each key in the script yields one shot.
  std::vector<Shot> manual_with_keys(std::vector<uint16_t> keys) {
    KeyScript script(backend, keys);
    manual_show();
    EXPECT_TRUE(script.finished());
    return script.shots();
  }
};

TEST_F(ViewerTest, FirstPageLayout) {
  backend.set_free_paragraphs(0x2000);  // 8192 paragraphs: 127k
  auto shots = help_with_keys({keycode::f1, keycode::esc});
  // One shot per key read: the screen before F1, the help page waiting for Esc, and the screen
  // after help waiting for 'x'.
  ASSERT_EQ(shots.size(), 3u);
  const Shot& page = shots[1];

  EXPECT_EQ(page.text(0, 2, static_cast<int>(kHelpTitle.size())), kHelpTitle);
  EXPECT_EQ(page.attr(0, 2), kFrameAttr);
  EXPECT_EQ(page.cell(0, 0), 0x13C9);
  EXPECT_EQ(page.cell(0, 79), 0x13BB);
  EXPECT_EQ(page.cell(24, 0), 0x13C8);
  EXPECT_EQ(page.cell(24, 79), 0x13BC);
  EXPECT_EQ(page.cell(12, 0), 0x13BA);
  EXPECT_EQ(page.cell(24, 40), 0x13CD);

  EXPECT_EQ(page.line(0), "Page one");
  EXPECT_EQ(page.attr(1, 1), kTextAttr);
  EXPECT_EQ(page.cell(5, 40), 0x1320);  // the rest of the page is blank
  EXPECT_EQ(footer(page), "Free system memory 127k.  Location 20 page 1 of 3.  Press any key.");
  EXPECT_EQ(page.attr(23, 3), kViewerAttr);
  EXPECT_EQ(page.text(23, 1, 2), "  ");

  // The underline cursor waits just after the footer.
  EXPECT_TRUE(page.frame.cursor_visible());
  EXPECT_FALSE(page.frame.cursor_is_block());
  EXPECT_EQ(page.frame.cursor_row, 23);
  // The footer here is 66 characters long, so the cursor sits at column 3 + 66 = 69.
  EXPECT_EQ(page.frame.cursor_column, 3 + footer(page).size());
}

// Each entry in pages is the page on screen while the key at the same index is awaited; in the
// first case the third PgDn leaves page 3 and shows page 1, then PgUp from page 1 shows page 3.
TEST_F(ViewerTest, KeysMoveBetweenThreePages) {
  const struct {
    const char* what;
    std::vector<uint16_t> keys;  // after the F1 that opens help
    std::vector<int> pages;      // the page shown at each wait
  } cases[] = {
      {"PgDn wraps to the first, PgUp to the last, Enter on the last ends",
       {keycode::pgdn, keycode::pgdn, keycode::pgdn, keycode::pgup, keycode::home, keycode::end, keycode::enter},
       {1, 2, 3, 1, 3, 1, 3}},
      {"Esc ends at once", {keycode::pgdn, keycode::esc}, {1, 2}},
      {"F1 inside help is the next page, and ends after the last", {keycode::f1, keycode::f1, keycode::f1}, {1, 2, 3}},
      {"other keys too", {' ', keycode::up, 'q'}, {1, 2, 3}},
  };
  const char* texts[] = {"Page one", "Page two", "Page three"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> keys{keycode::f1};
    keys.insert(keys.end(), c.keys.begin(), c.keys.end());
    auto shots = help_with_keys(keys);
    // The script is F1, the case's keys and 'x', one shot per key; shots[0] is before help, and
    // the last shot is after it.
    ASSERT_EQ(shots.size(), c.pages.size() + 2);
    for (size_t k = 0; k < c.pages.size(); ++k) {
      const Shot& shot = shots[k + 1];
      const int page = c.pages[k];
      EXPECT_EQ(shot.line(0), texts[page - 1]) << "wait " << k;
      // The footer's location is 19 + page because the list holds ids 20 to 22 in page order.
      EXPECT_EQ(footer(shot), footer_for(19 + page, page, 3)) << "wait " << k;
    }
    EXPECT_TRUE(same_screen(shots.back(), shots.front())) << "help left the screen as it found it";
  }
}

// The wheel turns pages as PgDn and PgUp, in help and in the manual; a click
// is not "any key" and leaves the page as it is.
TEST_F(ViewerTest, TheWheelTurnsPagesAndClicksDoNothing) {
  using testsupport::key_input;
  using testsupport::wheel_turn;
  using Inputs = std::vector<pc::InputEvent>;
  // read_key's result goes through int so that both lambdas give trace_inputs the same return
  // type; only the help lambda's result is checked.
  auto help = [] { return int{read_key()}; };
  auto manual = [] {
    manual_show();
    return 0;
  };
  const pc::InputEvent f1 = key_input(keycode::f1), esc = key_input(keycode::esc), x = key_input('x');
  const pc::InputEvent pgdn = key_input(keycode::pgdn), pgup = key_input(keycode::pgup);
  const Inputs keys{f1, pgdn, pgdn, pgdn, pgup, esc, x};
  // A wheel turn with true must give exactly the screens that PgDn gives, and one with false those
  // of PgUp, step for step.
  const Inputs wheel{f1, wheel_turn(true), wheel_turn(true), wheel_turn(true), wheel_turn(false), esc, x};
  const testsupport::Trace help_by_keys = testsupport::trace_inputs(backend, keys, help);
  EXPECT_EQ(testsupport::trace_inputs(backend, wheel, help).screens, help_by_keys.screens);
  EXPECT_EQ(help_by_keys.result, 'x');

  manual_locations = HelpLocation{3, {20, 21, 22}};
  // Forward once and back twice: pages 1, 2, 1, then back past the first to the third, matching
  // PgDn, PgUp, PgUp.
  const Inputs manual_wheel{wheel_turn(true), wheel_turn(false), wheel_turn(false), esc};
  EXPECT_EQ(testsupport::trace_inputs(backend, manual_wheel, manual).screens,
            testsupport::trace_inputs(backend, {pgdn, pgup, pgup, esc}, manual).screens);

  const pc::InputEvent right_button = pc::InputEvent::of_mouse({pc::MouseAction::press, pc::MouseButton::right, 5, 5});
  const testsupport::Trace clicked =
      testsupport::trace_inputs(backend, {f1, testsupport::click_at(12, 40), right_button, esc, x}, help);
  // Screens 2 and 3 follow the left click and the right-button press; both must still show the
  // first help page, and the later Esc still ends help.
  EXPECT_EQ(clicked.screens[2], clicked.screens[1]);
  EXPECT_EQ(clicked.screens[3], clicked.screens[1]);
  EXPECT_EQ(clicked.result, 'x');
}

TEST_F(ViewerTest, EveryPageStartsBlankAndInPlainColors) {
  // A first page that fills every row and leaves both colors toggled.
  std::string full = "\x1E\x1F";
  // 22 rows of 70 characters fill every text row above the footer, so any leftover from this page
  // would show on the short second page.
  for (int row = 0; row < 22; ++row) full += std::string(70, 'X') + "\n";
  write_help({{20, full}, {21, "short"}});
  set_help_location({20, 21});
  auto shots = help_with_keys({keycode::f1, keycode::pgdn, keycode::esc});
  const Shot& second = shots[2];
  // The first page's text is drawn in another attribute than kTextAttr, so finding kTextAttr on
  // the second page shows the colours were reset between pages.
  EXPECT_EQ(shots[1].attr(1, 1), 0x43);
  EXPECT_EQ(second.line(0), "short");
  EXPECT_EQ(second.attr(1, 1), kTextAttr);
  // Every row below "short" must be empty, proving the second page cleared the X rows before
  // drawing.
  for (int row = 1; row < 22; ++row) EXPECT_EQ(second.line(row), "") << "row " << row;
  EXPECT_EQ(second.cell(10, 10), 0x1320);
  EXPECT_EQ(footer(second), footer_for(21, 2, 2));
}

TEST_F(ViewerTest, LeavesTheInterruptedScreenAsItWas) {
  TextWindow below;
  // The window spans rows 5 to 15 and columns 10 to 60 with a double frame; the cursor checks
  // below add that origin plus one for the frame.
  ASSERT_EQ(win_create(below, WINDOW_PLAIN, 5, 10, 15, 60, 0x70, FRAME_DOUBLE, 0x74), 0);
  win_set_title(below, TITLE_TOP_CENTER, "Below");
  win_open(below);
  win_printf("Some text");
  win_goto(&below, 3, 7);
  cursor_block();
  show_cursor(1);
  const CursorState cursor_before = cursor_state;

  auto shots = help_with_keys({keycode::f1, keycode::esc});
  EXPECT_TRUE(same_screen(shots[2], shots[0]));
  EXPECT_EQ(active_window, &below);
  // Window position 3, 7 inside a framed window at 5, 10 puts the screen cursor at row 5 + 3 + 1 =
  // 9 and column 10 + 7 + 1 = 18.
  EXPECT_EQ(cursor_row(), 5 + 3 + 1);
  EXPECT_EQ(cursor_column(), 10 + 7 + 1);
  EXPECT_EQ(cursor_state.visible, cursor_before.visible);
  EXPECT_EQ(cursor_state.start_line, cursor_before.start_line);
  EXPECT_EQ(cursor_state.end_line, cursor_before.end_line);
  // Only the window opened here remains, and help_open is back at 0, so help removed its own
  // window and state.
  EXPECT_EQ(window_count, 1);
  EXPECT_EQ(help_open, 0);
  win_close(below);
  win_destroy(below);
}

TEST_F(ViewerTest, EmptyListsShowOnePageSayingSo) {
  // Help: the list was set empty, so the footer names location 0.
  set_help_location({});
  // With the empty list, help shows a single page and PgDn leaves it; three shots prove no second
  // page was shown.
  auto shots = help_with_keys({keycode::f1, keycode::pgdn});
  ASSERT_EQ(shots.size(), 3u);
  const Shot& help = shots[1];
  EXPECT_EQ(help.text(0, 2, static_cast<int>(kHelpTitle.size())), kHelpTitle);
  EXPECT_EQ(help.line(4), "     Sorry no context sensitive help has been defined for this location.");
  EXPECT_EQ(help.line(5), "     Please make note of what help needs to be provided here and notify us.");
  EXPECT_EQ(help.attr(5, 6), kViewerAttr);
  EXPECT_EQ(footer(help), footer_for(0, 1, 1));
  EXPECT_TRUE(help.frame.cursor_visible());
  EXPECT_TRUE(same_screen(shots[2], shots[0]));

  // Manual: a count of 0 names the first id all the same.
  manual_locations = HelpLocation{0, {77}};
  // A single shot shows the manual ended on the first Enter, with its one page.
  shots = manual_with_keys({keycode::enter});
  ASSERT_EQ(shots.size(), 1u);
  const Shot& manual = shots[0];
  EXPECT_EQ(manual.text(0, 2, static_cast<int>(kManualTitle.size())), kManualTitle);
  EXPECT_EQ(manual.line(2), "");
  EXPECT_EQ(manual.line(3), "       Sorry no on-line manual is available for this location.");
  EXPECT_EQ(manual.line(4), "");
  EXPECT_EQ(footer(manual), footer_for(77, 1, 1));
}

TEST_F(ViewerTest, ManualFooterCountsTheWholeList) {
  manual_locations = HelpLocation{10, {900, 901, 902, 903, 904, 905, 906, 907, 908, 909}};
  auto shots = manual_with_keys({keycode::end, keycode::esc});
  EXPECT_EQ(shots[0].text(0, 2, static_cast<int>(kManualTitle.size())), kManualTitle);
  EXPECT_EQ(footer(shots[0]), footer_for(900, 1, 10));
  EXPECT_EQ(footer(shots[1]), footer_for(909, 10, 10));
  // No manual files: each page says so, and the list still pages.
  EXPECT_EQ(shots[1].line(4), "   Error opening CLKBXMAN.TXT for this manual location!");

  // A count beyond the ten ids shows the ten there are.
  manual_locations.count = 12;
  // With a count of 12 but ten ids, End goes to id 909, page 10 of 10, and PgDn from there goes
  // back to page 1.
  shots = manual_with_keys({keycode::end, keycode::pgdn, keycode::esc});
  EXPECT_EQ(footer(shots[0]), footer_for(900, 1, 10));
  EXPECT_EQ(footer(shots[1]), footer_for(909, 10, 10));
  EXPECT_EQ(footer(shots[2]), footer_for(900, 1, 10));
}

TEST_F(ViewerTest, F1InTheManualShowsHelpOnTheManualAndComesBack) {
  write_manual({{200, "Steps"}, {201, "Methods"}, {202, "Security"}});
  manual_locations = HelpLocation{3, {200, 201, 202}};
  const HelpLocation before = help_location;
  // PgDn moves to the second manual page, F1 opens help over it, the first Esc leaves help, and
  // the second leaves the manual.
  const std::vector<uint16_t> keys = {keycode::pgdn, keycode::f1, keycode::esc, keycode::esc};
  KeyScript script(backend, keys);
  // Presenting first captures the empty screen, so the later comparison shows the manual left
  // nothing drawn.
  pc::present();
  const Shot empty{backend.last_frame()};
  manual_show();
  ASSERT_TRUE(script.finished());
  const auto& shots = script.shots();

  EXPECT_EQ(shots[1].line(0), "Methods");
  EXPECT_EQ(shots[2].text(0, 2, static_cast<int>(kHelpTitle.size())), kHelpTitle);
  EXPECT_EQ(shots[2].line(0), "Using the manual");
  // Help opened from the manual shows only id 5, page 1 of 1, whatever help_location held before.
  EXPECT_EQ(footer(shots[2]), footer_for(5, 1, 1));
  EXPECT_TRUE(same_screen(shots[3], shots[1])) << "back on the same manual page";

  // The help location the test started with must be back after help on the manual closes.
  EXPECT_EQ(help_location.count, before.count);
  EXPECT_EQ(help_location.ids[0], before.ids[0]);
  EXPECT_EQ(help_location.ids[2], before.ids[2]);
  pc::present();
  EXPECT_TRUE(same_screen(Shot{backend.last_frame()}, empty));
  EXPECT_EQ(window_count, 0);
}

}  // namespace
