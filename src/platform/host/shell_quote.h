#pragma once
// Names as the program shows them on a terminal or in a message: quoted the
// way a shell reads them back, so that no byte of a name can act on the
// terminal (move the cursor, set the title, ring the bell) or hide itself.
//
// Printable characters stand between single quotes, a quote inside as '\''.
// Everything else is written in a $'...' part of escapes: \a \b \t \n \v \f
// \r for those controls, \ooo (three octal digits) for every other byte of
// it. That covers the control characters (C0, DEL and C1), the characters
// that reorder or hide text (bidirectional controls), and every byte that is
// not part of well-formed UTF-8. So
//   x ESC ]0;pwned BEL   is shown as   'x'$'\033'']0;pwned'$'\a'
// and pasting the quoted form into a shell gives back the very name.
#include <string>
#include <string_view>

namespace host {

// The quoted form of any bytes; '' for an empty name.
std::string shell_quoted(std::string_view name);

// True for a character that must not reach a terminal as it is.
bool acts_on_terminal(char32_t code) noexcept;

}  // namespace host
