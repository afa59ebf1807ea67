#pragma once
// The few terminal services the command line needs, apart from the
// full-screen backend: whether a stream is a terminal, and lines read from
// the controlling terminal without echo or from standard input.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/host/secret_text.h"

namespace terminal {

// Whether standard input (0), output (1) or error (2) is a terminal.
bool is_terminal(int fd) noexcept;
// The width in columns of the terminal on `fd`; 0 when it is not a terminal
// or does not say.
std::size_t terminal_columns(int fd) noexcept;
// Whether the process has a controlling terminal it can open (/dev/tty).
bool has_controlling_terminal() noexcept;

// Writes the prompt on the controlling terminal and reads one line there
// (the line end is not kept).  Without `echo` what is typed is not shown, and
// the terminal is put back as it was, also when a signal ends the read;
// Ctrl+Z gives the terminal back while stopped, and once continued after any
// stop echo is turned off again and the prompt shown again (what was typed
// before the stop is dropped).  At most `limit` bytes (up to
// host::kSecretLineMax) are kept; the rest of a longer line is read and dropped,
// so that none of it is left for the shell, with `too_long` set.  Nothing
// when there is no terminal or the input ends first.
struct SecretLine {
  host::SecretLineText text;
  bool too_long = false;
};
std::optional<SecretLine> read_terminal_line(const char* prompt, std::size_t limit, bool echo);

// One line of standard input, read byte by byte so that nothing past its end
// is taken from a shared input; "\r\n" counts as a line end too.  Reading
// stops one byte past `limit` (up to host::kSecretLineMax), with `too_long` set, so
// an endless input without a line end is refused at once.  Nothing when the
// input is empty or fails.
std::optional<SecretLine> read_input_line(std::size_t limit);

}  // namespace terminal
