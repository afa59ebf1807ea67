#include "cli/batch_key.h"

#include <cstdint>
#include <cstdio>

#include "platform/terminal/cp437.h"
#include "platform/pc/fixed_text.h"
#include "platform/host/host_files.h"
#include "platform/terminal/host_terminal.h"
#include "state/text_sizes.h"

namespace {

// Longer lines are cut here: far more than a key, far less than a huge file.
constexpr std::size_t kLineLimit = 1024;

// The characters the key field takes: printable ASCII and the code page 437
// letters and box-drawing characters 176 to 238.
constexpr bool key_char_accepted(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xB0 && c <= 0xEE); }

// Decodes UTF-8 into code points; false for anything that is not UTF-8.
bool decode_utf8(std::string_view text, std::u32string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    std::size_t extra = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      code = lead & 0x07u;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;  // cut short
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Overlong forms and surrogates are no UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    out.push_back(code);
    i += extra + 1;
  }
  return true;
}

// Characters with no code page 437 form come as 0x7F, which is refused too.
std::string describe_byte(uint8_t c) {
  if (c == 0x7F) return "a character the key field does not accept";
  char text[64];
  std::snprintf(text, sizeof text, "a character the key field does not accept (byte 0x%02X)", c);
  return text;
}

// A line the user gave, turned into a key and checked.
KeyResult checked(const host::SecretLine& line, const char* where) {
  KeyResult result;
  if (line.too_long) {
    result.error = std::string("the key ") + where + " is longer than " + std::to_string(kKeyMaxLength) +
                   " characters";
    return result;
  }
  result.key = key_from_line(line.text);
  if (auto problem = key_problem(result.key)) result.error = std::string("the key ") + where + " " + *problem;
  return result;
}

KeyResult key_from_slot(int slot, const ConfigRecord& config) {
  char key[kKeyTextSize];
  copy_field(key, config.keys[slot - 1]);
  KeyResult result;
  result.key = key;
  if (result.key.empty()) {
    result.error = "stored key " + std::to_string(slot) + " of the configuration is empty";
  } else if (auto problem = key_problem(result.key)) {
    result.error = "stored key " + std::to_string(slot) + " " + *problem;
  }
  return result;
}

KeyResult key_from_file(const char* path) {
  const host::FirstLine line = host::read_first_line(path, kLineLimit);
  if (line.problem) return KeyResult{"", std::string("cannot read key file '") + path + "': " + host::problem_text(line.problem)};
  return checked(host::SecretLine{line.text, line.too_long}, "in the key file");
}

KeyResult key_from_terminal(bool confirm) {
  const auto first = host::read_terminal_line("Key: ", kLineLimit, false);
  if (!first) return KeyResult{"", "no key was typed"};
  KeyResult result = checked(*first, "typed");
  if (!result.error.empty() || !confirm) return result;
  const auto again = host::read_terminal_line("The same key again: ", kLineLimit, false);
  if (!again || key_from_line(again->text) != result.key || again->too_long)
    return KeyResult{"", "the two keys typed differ"};
  return result;
}

}  // namespace

std::string key_from_line(std::string_view line) {
  std::u32string codes;
  bool beyond_ascii = false;
  for (const char c : line) beyond_ascii = beyond_ascii || static_cast<uint8_t>(c) >= 0x80;
  if (!beyond_ascii || !decode_utf8(line, codes)) return std::string(line);
  std::string key;
  for (const char32_t code : codes) {
    const uint8_t byte = cp437::from_unicode(code);
    // A character with no code page 437 form cannot be typed in the form;
    // byte 0x7F is one the key rules refuse.
    key.push_back(static_cast<char>(byte == 0 ? 0x7F : byte));
  }
  return key;
}

std::optional<std::string> key_problem(std::string_view key) {
  if (key.empty()) return "is empty";
  if (key.size() > kKeyMaxLength) return "is longer than " + std::to_string(kKeyMaxLength) + " characters";
  for (const char c : key)
    if (!key_char_accepted(static_cast<uint8_t>(c))) return "holds " + describe_byte(static_cast<uint8_t>(c));
  return std::nullopt;
}

KeyResult obtain_key(const KeySource& source, const ConfigRecord& config) {
  if (source.key_slot != 0) return key_from_slot(source.key_slot, config);
  if (source.key_file != nullptr) return key_from_file(source.key_file);
  if (host::is_terminal(0) && host::has_controlling_terminal()) return key_from_terminal(source.confirm);
  const auto line = host::read_input_line(kLineLimit);
  if (!line) return KeyResult{"", "no key on standard input"};
  return checked(*line, "on standard input");
}
