#pragma once
// DOS names over host names: which host names fit the 8.3 form, the numbered
// aliases given to those that do not, and how a DOS path is walked down to a
// host directory.  Drive C: is the host root; no other drive exists.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dos {

inline constexpr std::size_t kMaxDosPath = 99;     // longest DOS path accepted
inline constexpr std::size_t kShortNameSize = 13;  // "NAMENAME.EXT" and its NUL

// DOS upper-cases ASCII letters only; bytes above 127 stay as they are.
constexpr char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A character DOS accepts in a file name (ASCII only; case does not matter).
bool is_name_char(char c);

// True when the host name can be shown as it is, upper-cased, as an 8.3 name.
bool is_short_name(std::string_view host_name);

// A 16-bit hash of a whole host name (its bytes as they are): what tells
// apart the aliases of names that begin alike.
uint16_t name_hash(std::string_view host_name);

// The alias of a host name that is not an 8.3 name, made from that name
// alone so that the files beside it never change it: up to two valid
// characters of its base, the name's hash as four hexadecimal digits, "~"
// and the number, and up to three characters of its extension
// ("longname.text", 1 -> "LO" + hash + "~1.TEX").  Number 1 is the alias; a
// higher one is taken only when two names share a hash, or a real 8.3 name
// is spelt like the alias.  Fewer base characters are kept when the number
// has more digits, so the alias always fits 8.3; numbers stop at 999.
std::string make_alias(std::string_view host_name, unsigned number);

// One entry of a host directory with the DOS name it is shown under.
struct NameEntry {
  std::string host;
  std::string dos;  // upper case 8.3; unique within the directory
};

// The DOS names of a directory's entries, in host-name (byte) order.  Valid 8.3
// names keep their own upper-cased name unless an earlier entry already took it
// (names that differ only in case); every other entry gets the lowest-numbered
// alias that is neither a real 8.3 name of the directory nor already given.
// An alias thus depends on the name and on nothing else in the directory, but
// for the rare names whose hashes meet.
std::vector<NameEntry> map_names(std::vector<std::string> host_names);

// What one directory's names were given during this run.  A name keeps the
// DOS name it was first shown under for as long as it is there, so a file
// created beside it cannot take that name over (an alias is worked out from
// the names around it, which change); and an alias, once given, never goes
// to another name, so a DOS name seen earlier leads to its file or to
// nothing.  A real 8.3 name is always its own, even when an alias of that
// spelling was given before.
struct GivenNames {
  std::unordered_map<std::string, std::string> dos_of;   // host name -> DOS name, names seen at the last mapping
  std::unordered_map<std::string, std::string> aliases;  // every alias given -> the host name it was given to
};
// map_names, keeping to what was given before and recording what is given now.
std::vector<NameEntry> map_names(std::vector<std::string> host_names, GivenNames& given);

// The entries of a host directory ("." and ".." left out) with their DOS names,
// as given before in this run (GivenNames, one record per directory); nothing
// when the directory cannot be read.
std::optional<std::vector<NameEntry>> list_directory(const std::string& host_dir);

// The entry a DOS path component names: its exact host name first, then its
// DOS name (case-insensitive), then a host name equal but for case.
const NameEntry* match_component(const std::vector<NameEntry>& entries, std::string_view component);

// The host path of the entry that a component names in a host directory.
std::optional<std::string> find_entry(const std::string& host_dir, std::string_view component);

// The DOS name of one entry of a host directory, found by its host name.
std::string dos_name_of(const std::string& host_dir, std::string_view host_name);

std::string host_join(const std::string& dir, std::string_view name);

// The process's current directory as an absolute host path.
std::optional<std::string> host_current_directory();

// The DOS form of an absolute host path: "C:\" and the DOS names of its
// components joined by backslashes ("/tmp/ck1" -> "C:\TMP\CK1").
std::string dos_path_of(const std::string& host_path);

// A DOS path split into the host directory that holds its last component and
// that component as written.  `name` is empty when the path names a directory
// itself ("C:\", "C:", "..").
struct PathTarget {
  std::string host_dir;  // absolute, no trailing slash except for the root
  std::string name;
};

// Walks a DOS path: drive C: or none, \ or / separators, "." and "..", each
// directory component found by `find_entry` and required to be a directory.
// Fails on other drives, paths over 99 characters, empty components, names made
// only of dots, control characters and the characters " < > | : (and * ? unless
// `wildcards` allows them in the last component), and on ".." above the root.
// The leading part of the path that a field's typing covers is walked in the
// spelling typed (typed_names.h), so `name` keeps the case typed.
std::optional<PathTarget> locate(const char* dos_path, bool wildcards);

// The host path of the entry an existing DOS path names, of whatever kind;
// nothing for a bad path, a missing entry or a path naming a directory itself.
std::optional<std::string> existing_host_path(const char* dos_path);

// The host path an output named by a DOS path is written to: the entry the
// name finds (of whatever kind), else a new entry's host name in the
// directory the path reaches; nothing for a bad path or a directory's own.
std::optional<std::string> output_host_path(const char* dos_path);

// The host name a new entry named `dos_name` is given: "NAME." is DOS's
// spelling of NAME; nothing for a leading dot, which is no DOS name at all.
std::optional<std::string> new_host_name(std::string_view dos_name);

}  // namespace dos
