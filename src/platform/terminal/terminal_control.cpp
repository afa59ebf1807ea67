#include "platform/terminal/terminal_control.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/terminal/curses_headers.h"

namespace terminal {

const char* capability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void send(const char* sequence) {
  putp(sequence);
  std::fflush(stdout);
}

// Puts the cursor shape back to the user's own: DECSCUSR 0 through the
// cursor-style capability. Its reset string Se is no use here, since common
// entries (xterm, tmux) define it as a steady block.
std::string cursor_style_reset() {
  if (const char* style = capability("Ss")) return tiparm(style, 0);
  if (const char* reset = capability("Se")) return reset;
  return {};
}

bool terminal_size(int& rows, int& columns) {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

}  // namespace terminal
