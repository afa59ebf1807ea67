#pragma once
// Signal handling for the terminal backend. Every signal whose default action
// ends the process first gives the terminal back as it was, then ends the
// process as that signal would. SIGTSTP gives the terminal back and stops.
// SIGCONT and SIGWINCH are only noted, and wake the input loop through a
// pipe, so the backend takes the terminal back or repaints outside the handler.
#include <termios.h>

#include <string_view>

namespace pc::terminal_signals {

// What the handlers need to give the terminal back: the modes it had before
// the program took it, and the bytes that leave the program's screen.
void prepare_restore(const termios* original, std::string_view sequence);
// Whether the program holds the terminal now (the handlers restore it only then).
void set_taken(bool taken);
// False once a handler gave the terminal back (SIGTSTP) while the program held it.
bool taken();
// Puts back the modes the terminal had before the program took it (the
// screen itself is left to the caller).
void restore_modes();

// Installs the handlers; signals that are ignored stay ignored. False when
// the wake-up pipe cannot be made.
bool install();
// Puts back what was there before, where the handler is still ours.
void uninstall();

// Readable when a signal was noted; poll it beside the terminal's input.
int wake_fd();
struct Events {
  bool resized = false;
  bool continued = false;
};
// The signals noted since the last call.
Events take_events();

}  // namespace pc::terminal_signals
