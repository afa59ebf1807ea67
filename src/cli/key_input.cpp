#include "cli/key_input.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cli/command_line.h"
#include "platform/host/host_files.h"
#include "platform/host/utf8.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/host_terminal.h"
#include "state/text_sizes.h"

namespace {

// The characters the key field takes: printable ASCII and the code page 437
// letters and box-drawing characters 176 to 238.
constexpr bool key_char_accepted(uint8_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xB0 && c <= 0xEE); }

// How many times a key to be confirmed is asked before the run gives up.
constexpr int kKeyTypings = 3;

// Stands in for a refused character, so that the key's length still counts it.
constexpr char kRefusedByte = 0x7F;

std::string byte_name(uint8_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "byte 0x%02X", c);
  return text;
}

std::string refusal(const std::string& named) { return "holds " + named + ", which the key field does not accept"; }

bool beyond_ascii(std::string_view line) {
  for (const char c : line)
    if (static_cast<uint8_t>(c) >= 0x80) return true;
  return false;
}

// A line the user gave, turned into a key and checked.
KeyResult checked(const terminal::SecretLine& line, const char* where) {
  KeyResult result;
  const std::string prefix = std::string("the key ") + where + " ";
  const LineKey converted = key_from_line(line.text);
  if (line.too_long || converted.key.size() > kKeyMaxLength) {
    result.error = prefix + "is longer than " + std::to_string(kKeyMaxLength) + " characters";
  } else if (converted.key.empty()) {
    result.error = prefix + "is empty";
  } else if (!converted.refused.empty()) {
    result.error = prefix + refusal(converted.refused);
  } else {
    result.key.assign(converted.key);
  }
  return result;
}

KeyResult key_from_slot(int slot, const ConfigRecord& config) {
  KeyText stored(std::string_view(config.keys[slot - 1], ::strnlen(config.keys[slot - 1], kKeyMaxLength)));
  KeyResult result;
  if (stored.empty()) {
    result.error = "stored key " + std::to_string(slot) + " of the configuration is empty";
  } else if (auto problem = key_problem(stored)) {
    result.error = "stored key " + std::to_string(slot) + " " + *problem;
  } else {
    result.key = stored;
  }
  return result;
}

KeyResult key_from_file(const char* path) {
  const host::FirstLine line = host::read_first_line(path, host::kSecretLineMax);
  if (line.problem)
    return KeyResult{{}, "cannot read key file " + quoted(path) + ": " + host::problem_text(line.problem)};
  terminal::SecretLine secret{line.text, line.too_long};
  return checked(secret, "in the key file");
}

// Asked again, as password tools do, when the confirmation differs: a slip
// of the finger does not end the run, and a key is never taken unconfirmed.
KeyResult key_from_terminal(bool confirm) {
  const char* prompt = "Key: ";
  for (int attempt = 1;; ++attempt) {
    const auto first = terminal::read_terminal_line(prompt, host::kSecretLineMax, false);
    if (!first) return KeyResult{{}, "no key was typed"};
    KeyResult result = checked(*first, "typed");
    if (!result.error.empty() || !confirm) return result;
    const auto again = terminal::read_terminal_line("The same key again: ", host::kSecretLineMax, false);
    if (!again) return KeyResult{{}, "no key was typed"};
    if (!again->too_long && key_from_line(again->text).key.view() == result.key.view()) return result;
    if (attempt == kKeyTypings) return KeyResult{{}, "the two keys typed differ"};
    prompt = "The two keys typed differ; type the key again.\nKey: ";
  }
}

}  // namespace

LineKey key_from_line(std::string_view line) {
  LineKey result;
  const bool by_character = beyond_ascii(line) && host::is_utf8(line);
  for (std::size_t at = 0; at < line.size();) {
    std::size_t length = 1;
    auto byte = static_cast<uint8_t>(line[at]);
    if (by_character) {
      char32_t code = 0;
      length = host::utf8_decode(line.substr(at), code);
      byte = terminal::cp437_from_unicode(code);
    }
    if (!key_char_accepted(byte)) {
      if (result.refused.empty())
        result.refused = by_character || byte < 0x80 ? quoted(line.substr(at, length)) : byte_name(byte);
      byte = kRefusedByte;
    }
    if (!result.key.push_back(static_cast<char>(byte))) break;  // longer than any line read
    at += length;
  }
  return result;
}

std::optional<std::string> key_problem(std::string_view key) {
  if (key.empty()) return "is empty";
  if (key.size() > kKeyMaxLength) return "is longer than " + std::to_string(kKeyMaxLength) + " characters";
  for (const char c : key) {
    const auto byte = static_cast<uint8_t>(c);
    if (key_char_accepted(byte)) continue;
    // Named as the form shows it, with its byte.
    std::string glyph;
    host::append_utf8(glyph, terminal::kCp437ToUnicode[byte]);
    return refusal(quoted(glyph) + " (" + byte_name(byte) + ")");
  }
  return std::nullopt;
}

KeyResult obtain_key(const KeySource& source, const ConfigRecord& config) {
  if (source.key_slot != 0) return key_from_slot(source.key_slot, config);
  // "-k -": standard input's first line, as when no key source is given.
  const bool from_input = source.key_file != nullptr && std::strcmp(source.key_file, "-") == 0;
  if (source.key_file != nullptr && !from_input) return key_from_file(source.key_file);
  if ((terminal::is_terminal(0) || source.input_is_data) && terminal::has_controlling_terminal())
    return key_from_terminal(source.confirm);
  if (source.input_is_data) return KeyResult{{}, "standard input is the source; give --key-file or --key-slot"};
  const auto line = terminal::read_input_line(host::kSecretLineMax);
  if (!line) return KeyResult{{}, "no key on standard input"};
  return checked(*line, "on standard input");
}
