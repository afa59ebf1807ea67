#pragma once
// The key of a command-line encryption: where it comes from and the rules it
// keeps, the same as the key field of the options form (1 to 40 characters
// the field accepts). It is never taken from the command line itself, where
// any user could read it in the process list, and it is held only in texts
// that clear themselves.
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/secret_text.h"
#include "state/config_record.h"

// A key as the key field holds it: code page 437 bytes.
using KeyText = host::SecretText<kKeyMaxLength>;

// A line turned into the key field's bytes. A line that is valid UTF-8 with
// characters beyond ASCII is taken as the characters it spells, so a key
// typed on a UTF-8 terminal is the key typed in the form; any other line is
// taken byte for byte. A character the field does not accept (or one with
// no code page 437 form) is named in `refused` as the user gave it ('é',
// $'\t', or "byte 0x82" for a byte of a line that is not UTF-8); the first
// one counts.
struct LineKey {
  host::SecretLineText key;
  std::string refused;
};
LineKey key_from_line(std::string_view line);

// Why a key in the field's bytes (a stored key) cannot be used, or nothing
// when it can: empty, longer than 40 characters, or holding a character the
// key field does not accept.
std::optional<std::string> key_problem(std::string_view key);

// Where the key comes from.
struct KeySource {
  int key_slot = 0;                // 1-10: a stored key of `config`
  const char* key_file = nullptr;  // the file's first line; "-" for standard input's
  bool confirm = false;            // asked on the terminal: ask twice (encrypting)
  bool input_is_data = false;      // standard input is the source: never read the key from it
};

struct KeyResult {
  KeyText key;
  std::string error;  // what went wrong, for "clkbx: ..."; empty when the key is good
};

// The key from the slot, the key file, the terminal or standard input, in
// that order of choice, checked against the key rules. When standard input
// is the source, the terminal is asked even if standard input is not it. A line longer than
// host::kSecretLineMax bytes is refused without being read further.
KeyResult obtain_key(const KeySource& source, const ConfigRecord& config);
