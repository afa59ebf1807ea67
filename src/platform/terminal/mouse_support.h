#pragma once
// Whether to ask the terminal for mouse reports. A terminal that has no mouse
// (a vt100, a serial line) would show the request as stray characters or take
// it for something else, so reports are asked for only where the terminal's
// description names a mouse key (terminfo kmous) or the terminal is of the
// xterm family, whose members all know the SGR form; and never when the user
// set CLKBX_MOUSE=0 to keep the terminal's own text selection.
namespace terminal {

// clkbx_mouse: the CLKBX_MOUSE setting, term: TERM (either null when unset);
// described: the terminal's description has a kmous entry.
bool mouse_reports_wanted(const char* clkbx_mouse, const char* term, bool described);

}  // namespace terminal
