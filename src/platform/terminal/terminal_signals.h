#pragma once
// Signal handling for the terminal backend. Every signal whose default action
// ends the process first gives the terminal back as it was, then ends the
// process as that signal would. SIGTSTP gives the terminal back and stops.
// SIGCONT and SIGWINCH are only noted, and wake the input loop through a
// pipe, so the backend takes the terminal back or repaints outside the handler.
#include <termios.h>

#include <string_view>

namespace terminal {

// What the handlers need to give the terminal back: the modes it had before
// the program took it, and the bytes that leave the program's screen.
void prepare_signal_restore(const termios* original, std::string_view sequence);
// Whether the program holds the terminal now (the handlers restore it only then).
void set_terminal_taken(bool taken);
// False once a handler gave the terminal back (SIGTSTP) while the program held it.
bool terminal_taken();
// Puts back the modes the terminal had before the program took it (the
// screen itself is left to the caller).
void restore_terminal_modes();

// Installs the handlers; signals that are ignored stay ignored. False when
// the wake-up pipe cannot be made.
bool install_signal_handlers();
// Puts back what was there before, where the handler is still ours.
void uninstall_signal_handlers();

// Readable when a signal was noted; poll it beside the terminal's input.
int signal_wake_fd();
struct SignalEvents {
  bool resized = false;
  bool continued = false;
};
// The signals noted since the last call.
SignalEvents take_signal_events();

}  // namespace terminal
