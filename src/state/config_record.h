#pragma once
// The configuration record: the user's colors, sound setting, help directory,
// stored keys and default method. The configuration file is exactly the
// 484-byte image of this record, multi-byte numbers little-endian.
#include <cstddef>
#include <cstdint>

#include "state/text_sizes.h"

struct ConfigRecord {
  uint8_t marker;                          // always 0 in a valid file
  uint8_t border_text;                     // window border text color, 0-15
  uint8_t main_bg;                         // main background color, 0-7
  uint8_t secondary_bg;                    // secondary background color, 0-7
  uint8_t alternate_bg;                    // alternate background color, 0-7
  uint8_t main_text;                       // main text color, 0-15
  uint8_t secondary_text;                  // secondary text color, 0-15
  uint8_t reserved;                        // kept as loaded
  uint8_t reserved_word[2];                // 16-bit, little-endian; kept as loaded
  uint8_t sound;                           // 'Y' beeps on errors
  char help_path[kHelpPathMaxLength + 1];  // NUL-terminated, at most 60 characters
  char keys[10][kKeyTextSize];             // stored keys A to J, each at most 40 characters
  uint8_t default_method[2];               // 16-bit, little-endian

  uint16_t reserved_word_value() const { return static_cast<uint16_t>(reserved_word[0] | reserved_word[1] << 8); }
  void set_reserved_word(uint16_t value) {
    reserved_word[0] = static_cast<uint8_t>(value);
    reserved_word[1] = static_cast<uint8_t>(value >> 8);
  }
  uint16_t default_method_value() const { return static_cast<uint16_t>(default_method[0] | default_method[1] << 8); }
  void set_default_method(uint16_t value) {
    default_method[0] = static_cast<uint8_t>(value);
    default_method[1] = static_cast<uint8_t>(value >> 8);
  }
};

// Every field is made of bytes, so the record has no padding and its image
// does not depend on the host's byte order.
static_assert(sizeof(ConfigRecord) == 484);
static_assert(alignof(ConfigRecord) == 1);
static_assert(offsetof(ConfigRecord, sound) == 10);
static_assert(offsetof(ConfigRecord, help_path) == 11);
static_assert(offsetof(ConfigRecord, keys) == 72);
static_assert(offsetof(ConfigRecord, default_method) == 482);

// The configuration in effect, and the copy that the Install screens edit.
extern ConfigRecord live_config;
extern ConfigRecord work_config;

// The configuration file's name: "CLKBX.CNF" unless the command line names one.
extern PathText config_file_name;

// The characters a file-name or directory field accepts: letters, digits and
// - _ . \ : (no blank, no wildcard), and ~, so that an 8.3 alias the listing
// shows for a long host name (LONGNA~1.TXT) can be typed back. The line
// editor takes a '/' typed into such a field as '\', the host's separator
// written the DOS way.
inline constexpr const char* file_name_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.\\:~";
