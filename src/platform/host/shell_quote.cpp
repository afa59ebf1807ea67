#include "platform/host/shell_quote.h"

#include <cstdint>

#include "platform/host/utf8.h"

namespace host {
namespace {

// One byte of a $'...' part.
void append_escape(std::string& out, uint8_t byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

enum class Part : uint8_t { none, plain, escaped };

// Closes the open part when the next one is of another kind, and opens it.
void switch_part(std::string& out, Part& open, Part next) {
  if (open == next) return;
  if (open != Part::none) out += '\'';
  out += next == Part::plain ? "'" : "$'";
  open = next;
}

}  // namespace

bool acts_on_terminal(char32_t code) noexcept {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;  // C0, DEL, C1
  // Marks and overrides of the text direction, and the line and paragraph
  // separators: they change how the rest of a line reads.
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

std::string shell_quoted(std::string_view name) {
  std::string out;
  Part open = Part::none;
  for (std::size_t at = 0; at < name.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_decode(name.substr(at), code);
    if (length > 0 && !acts_on_terminal(code)) {
      switch_part(out, open, Part::plain);
      if (code == '\'')
        out += "'\\''";
      else
        out.append(name.substr(at, length));
      at += length;
      continue;
    }
    // A bad byte is escaped alone; the next byte may start a character.
    const std::size_t bytes = length > 0 ? length : 1;
    switch_part(out, open, Part::escaped);
    for (std::size_t k = 0; k < bytes; ++k) append_escape(out, static_cast<uint8_t>(name[at + k]));
    at += bytes;
  }
  if (open == Part::none) return "''";
  out += '\'';
  return out;
}

}  // namespace host
