#pragma once
// The terminal services the backend's parts share: terminfo strings, writing
// them at once, the user's own cursor shape and the terminal's size.
#include <string>

namespace terminal {

// Terminfo string capability, or nothing when the terminal lacks it.
const char* capability(const char* name);

// Writes a capability string at once. putp goes through stdio's buffer, not
// curses' own, so without the flush it would land after curses' next output.
void send(const char* sequence);

// The sequence that puts the cursor shape back to the user's own (empty when
// the terminal has no way to).
std::string cursor_style_reset();

// The terminal's size from the terminal itself; false when it does not say.
bool terminal_size(int& row_count, int& column_count);

}  // namespace terminal
