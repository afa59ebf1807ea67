#pragma once
// The pieces of Find First / Find Next that need no directory: DOS wildcard
// matching on 8.3 names and the packed date and time words.
#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace dos {

// A name in the blank-padded 11-character form DOS compares names in: eight
// characters of base, three of extension, upper case.  In a pattern "*" fills
// the rest of its field with "?", and "?" matches any character there, the
// padding blank included: "A?.*" matches both "AB.TXT" and "A.TXT".
using PaddedName = std::array<char, 11>;

// Nothing for a text that is no 8.3 name or pattern (several dots, no base).
std::optional<PaddedName> pad_name(std::string_view name);
bool padded_match(const PaddedName& pattern, const PaddedName& name);
// Both as texts; false when either is not a valid name or pattern.
bool matches_pattern(std::string_view pattern, std::string_view dos_name);

// A last-write time as DOS stores it, in local time, clamped to the years
// 1980 to 2107 that the date word can hold.
struct DosStamp {
  uint16_t date;  // (year - 1980) << 9 | month << 5 | day
  uint16_t time;  // hour << 11 | minute << 5 | second / 2
};
DosStamp dos_stamp(std::time_t when);

}  // namespace dos
