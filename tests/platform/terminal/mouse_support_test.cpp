/*
 * Checks terminal::mouse_reports_wanted against a table of inputs: an optional user setting, a
 * terminal name and whether that terminal's entry describes a mouse. Each row gives the expected
 * answer, and a failure prints any unset value as "(unset)".
 */
#include "platform/terminal/mouse_support.h"

#include <gtest/gtest.h>

namespace {

TEST(MouseSupport, ReportsOnlyWhereTheTerminalHasAMouseAndTheUserDidNotRefuse) {
  struct Case {
    // A null pointer stands for an unset value; the rows show that only "0" refuses, while "1" or
    // an empty value leaves the choice to the terminal.
    const char* clkbx_mouse;
    const char* term;
    bool described;
    bool wanted;
  };
  const Case cases[] = {
      {nullptr, "xterm-256color", true, true},
      {nullptr, "tmux-256color", true, true},  // described: kmous
      {nullptr, "linux", true, true},
      {nullptr, "xterm", false, true},  // the family, whatever its entry says
      {nullptr, "xterm-kitty", false, true},
      {"1", "xterm", false, true},
      {"", "xterm", false, true},  // only 0 refuses
      {nullptr, "vt100", false, false},
      {nullptr, "dumb", false, false},
      {nullptr, "xtermish", false, false},  // not of the family by a prefix alone
      {nullptr, "vt100-xterm", false, false},
      {nullptr, nullptr, false, false},
      {nullptr, "", false, false},
      {"0", "xterm-256color", true, false},  // the user's refusal wins
      {"0", "tmux-256color", true, false},
  };
  // The xterm rows pass with described false, so the name alone decides for that family.
  for (const Case& c : cases) {
    EXPECT_EQ(terminal::mouse_reports_wanted(c.clkbx_mouse, c.term, c.described), c.wanted)
        << (c.clkbx_mouse ? c.clkbx_mouse : "(unset)") << " " << (c.term ? c.term : "(unset)") << " " << c.described;
  }
}

}  // namespace
