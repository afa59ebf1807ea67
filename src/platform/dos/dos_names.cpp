/*
 * Maps host file names to DOS 8.3 names and walks DOS paths back down to host paths.
 * list_directory reads a directory and keys it by device, inode and birth time. It hands the names
 * to map_names together with that directory's GivenNames record, which is held in a static map for
 * the whole process, so names shown earlier stay put. locate walks a DOS path (after
 * typed_spelling) one component at a time through find_host_name, which tries lstat on the exact
 * name before listing and matching. existing_host_path and output_host_path build on locate;
 * dos_path_of goes the other way, naming each host component from the root down.
 */
#include "platform/dos/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/typed_names.h"

namespace dos {
namespace {

// Aliases are numbered up to here; "HHHH~999" is the last one that fits 8.3.
constexpr unsigned kMaxAliasNumber = 999;
// Four hex digits cover the 16-bit hash; with "~1" that makes 6 characters, leaving 2 for the
// base, and with "~999" it makes 8, leaving none.
constexpr std::size_t kHashDigits = 4;

// The only characters is_name_char accepts besides ASCII letters and digits; '.' is not among
// them.
constexpr std::string_view kNamePunctuation = "!#$%&'()-@^_`{}~";

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

// Only ASCII letters fold, so bytes above 127 must match exactly.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// False on empty text, so only "...", "...." and so on are rejected below.
bool only_dots(std::string_view text) { return !text.empty() && text.find_first_not_of('.') == std::string_view::npos; }

// The form DOS compares names in: upper case, and "NAME." standing for "NAME".
std::string canonical_dos(std::string_view component) {
  std::string out = upper(component);
  // "readme." becomes "README", but "a.b." keeps its dot (two dots) and "." stays "." (size 1).
  if (out.size() > 1 && out.back() == '.' && std::count(out.begin(), out.end(), '.') == 1) out.pop_back();
  return out;
}

// Characters that would change what a DOS path means if they were passed on:
// control characters, the drive colon, wildcards and DOS's reserved redirection
// and quoting characters.
bool acceptable_component(std::string_view component, bool wildcards) {
  if (component.empty()) return false;
  // "." and ".." pass here and are handled by the walk in locate.
  if (component.size() >= 3 && only_dots(component)) return false;
  for (const char c : component) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
    if (c == '"' || c == '<' || c == '>' || c == '|' || c == ':') return false;
    if ((c == '*' || c == '?') && !wildcards) return false;
  }
  return true;
}

// Empty parts from repeated or trailing slashes are dropped: "/a//b/" gives {"a", "b"}.
std::vector<std::string> split_host(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string join_host(const std::vector<std::string>& parts) {
  std::string path;
  for (const auto& part : parts) path += "/" + part;
  // An empty list is the root, "/".
  return path.empty() ? std::string("/") : path;
}

bool is_directory(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host name of the entry a component names, if there is one.
std::optional<std::string> find_host_name(const std::string& host_dir, std::string_view component) {
  // Only a single real entry name can be looked for; "." and ".." would leave the directory.
  if (component.empty() || component == "." || component == ".." || component.find('/') != std::string_view::npos)
    return std::nullopt;
  // An exact name needs no listing, so it is found even in a directory that
  // may be searched but not read.
  struct stat st {};
  // lstat finds a symbolic link itself, even a dangling one, and the component is returned in its
  // own spelling without any listing.
  if (::lstat(host_join(host_dir, component).c_str(), &st) == 0) return std::string(component);
  const auto entries = list_directory(host_dir);
  if (!entries) return std::nullopt;
  const NameEntry* entry = match_component(*entries, component);
  if (entry == nullptr) return std::nullopt;
  return entry->host;
}

// What each directory's names were given in this run, found by what the
// directory is rather than by the path's spelling: its device and inode, and
// its birth time where the file system keeps one, since a new directory often
// gets the inode of one just removed.
using DirectoryKey = std::array<uint64_t, 4>;

// The device's major number fills the high 32 bits and its minor number the low ones; without a
// birth time both time slots stay 0, so the key rests on device and inode alone.
std::optional<DirectoryKey> directory_key(int dir_fd) {
  struct statx stx {};
  if (::statx(dir_fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &stx) != 0) return std::nullopt;
  DirectoryKey key{(uint64_t{stx.stx_dev_major} << 32) | stx.stx_dev_minor, stx.stx_ino, 0, 0};
  if ((stx.stx_mask & STATX_BTIME) != 0) {
    key[2] = static_cast<uint64_t>(stx.stx_btime.tv_sec);
    key[3] = stx.stx_btime.tv_nsec;
  }
  return key;
}

// operator[] creates an empty record on first use, and records are never erased, so the map grows
// by one per directory listed.
GivenNames& names_given_in(const DirectoryKey& key) {
  static std::map<DirectoryKey, GivenNames> records;
  return records[key];
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool is_name_char(char c) {
  // The unsigned cast rejects bytes above 127 whether char is signed or not.
  if (static_cast<unsigned char>(c) >= 0x80) return false;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return kNamePunctuation.find(c) != std::string_view::npos;
}

// "readme.txt" fits; "foo." (empty extension), ".profile" (empty base) and "a.b.c" (the '.' in
// "b.c" is no name character) do not.
bool is_short_name(std::string_view host_name) {
  const std::size_t dot = host_name.find('.');
  const std::string_view base = host_name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : host_name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), is_name_char) && std::all_of(ext.begin(), ext.end(), is_name_char);
}

uint16_t name_hash(std::string_view host_name) {
  // FNV-1a over the bytes, folded to 16 bits: the same on every host and in
  // every run, so an alias named in a saved path finds its file again.
  uint32_t hash = 2166136261U;
  for (const char c : host_name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619U;
  }
  // XOR-folds the high half of the 32-bit hash onto the low half.
  return static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFFU));
}

std::string make_alias(std::string_view host_name, unsigned number) {
  std::string_view rest = host_name;
  while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  // The last dot splits off the extension: "archive.tar.gz" has base "archive.tar" and extension
  // "gz".
  const std::size_t dot = rest.rfind('.');
  const std::string_view base = rest.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);

  std::string suffix = "~" + std::to_string(number);
  // Number 1: "~1" plus 4 digits leaves room 2; number 10 leaves 1; number 100 and up leaves 0.
  const std::size_t room = 8 - std::min<std::size_t>(8, kHashDigits + suffix.size());
  const std::size_t keep = std::min<std::size_t>(2, room);
  std::string alias;
  for (const char c : base) {
    if (alias.size() == keep) break;
    // Invalid characters are skipped without counting toward `keep`.
    if (is_name_char(c)) alias += upper_ascii(c);
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  const uint16_t hash = name_hash(host_name);
  // Most significant hex digit first, i running from 3 down to 0.
  for (std::size_t i = kHashDigits; i-- > 0;) alias += kHex[(hash >> (4 * i)) & 0xF];
  alias += suffix;

  std::string extension;
  for (const char c : ext) {
    if (extension.size() == 3) break;
    if (is_name_char(c)) extension += upper_ascii(c);
  }
  if (!extension.empty()) {
    alias.push_back('.');
    alias += extension;
  }
  return alias;
}

std::vector<NameEntry> map_names(std::vector<std::string> host_names) {
  GivenNames fresh;
  return map_names(std::move(host_names), fresh);
}

std::vector<NameEntry> map_names(std::vector<std::string> host_names, GivenNames& given) {
  // Sorting fixes which of two names gets a contested DOS name: byte order puts "README" before
  // "readme".
  std::sort(host_names.begin(), host_names.end());
  std::vector<NameEntry> entries;
  entries.reserve(host_names.size());
  std::unordered_set<std::string> taken;
  for (auto& host : host_names) {
    NameEntry entry{std::move(host), {}};
    // A name shown before keeps what it was shown under.
    if (const auto it = given.dos_of.find(entry.host); it != given.dos_of.end() && taken.insert(it->second).second)
      entry.dos = it->second;
    entries.push_back(std::move(entry));
  }
  // Second pass: 8.3 names take their own upper-cased spelling. When "README" already holds it,
  // "readme" falls through to an alias.
  for (auto& entry : entries) {
    if (!entry.dos.empty() || !is_short_name(entry.host)) continue;
    std::string dos_name = upper(entry.host);
    if (taken.insert(dos_name).second) entry.dos = std::move(dos_name);
  }
  for (auto& entry : entries) {
    if (!entry.dos.empty()) continue;
    // If all 999 numbers are refused, the entry keeps an empty DOS name, which match_component
    // skips and dos_of does not record.
    for (unsigned number = 1; number <= kMaxAliasNumber; ++number) {
      std::string alias = make_alias(entry.host, number);
      // Given before to another name: that one keeps it, even while gone.
      const auto given_to = given.aliases.find(alias);
      if (given_to != given.aliases.end() && given_to->second != entry.host) continue;
      if (taken.insert(alias).second) {
        // emplace leaves an existing record alone, such as the one made when this same host name
        // got this alias before.
        given.aliases.emplace(alias, entry.host);
        entry.dos = std::move(alias);
        break;
      }
    }
  }
  // Names no longer there are forgotten; their aliases stay given.
  given.dos_of.clear();
  for (const auto& entry : entries)
    if (!entry.dos.empty()) given.dos_of.emplace(entry.host, entry.dos);
  return entries;
}

std::optional<std::vector<NameEntry>> list_directory(const std::string& host_dir) {
  const std::unique_ptr<DIR, DirCloser> dir(::opendir(host_dir.c_str()));
  if (!dir) return std::nullopt;
  const auto key = directory_key(::dirfd(dir.get()));
  if (!key) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    // readdir signals both the end and an error with nullptr; clearing errno first is what tells
    // them apart.
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      if (errno != 0) return std::nullopt;
      break;
    }
    const std::string_view name = item->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // The record is found by the directory key rather than the path, so two spellings of one
  // directory share it.
  return map_names(std::move(names), names_given_in(*key));
}

const NameEntry* match_component(const std::vector<NameEntry>& entries, std::string_view component) {
  // An exact host name wins even when the same text is another entry's DOS name.
  for (const auto& entry : entries)
    if (entry.host == component) return &entry;
  const std::string wanted = canonical_dos(component);
  for (const auto& entry : entries)
    if (!entry.dos.empty() && entry.dos == wanted) return &entry;
  for (const auto& entry : entries)
    if (equal_ignoring_case(entry.host, component)) return &entry;
  return nullptr;
}

std::optional<std::string> find_entry(const std::string& host_dir, std::string_view component) {
  auto host_name = find_host_name(host_dir, component);
  if (!host_name) return std::nullopt;
  return host_join(host_dir, *host_name);
}

std::string dos_name_of(const std::string& host_dir, std::string_view host_name) {
  if (const auto entries = list_directory(host_dir)) {
    for (const auto& entry : *entries)
      if (entry.host == host_name && !entry.dos.empty()) return entry.dos;
  }
  // Unreadable directory: the name alone is all there is to go on.
  return is_short_name(host_name) ? upper(host_name) : make_alias(host_name, 1);
}

std::string host_join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  // Never doubles a slash; an empty dir gives "/name".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::optional<std::string> host_current_directory() {
  // Doubles the buffer on ERANGE up to 1 MiB; a result that is not absolute is refused.
  std::string buffer(256, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      // getcwd leaves NULs after the path; the string is cut at the first one.
      buffer.resize(std::strlen(buffer.c_str()));
      if (buffer.empty() || buffer.front() != '/') return std::nullopt;
      return buffer;
    }
    if (errno != ERANGE || buffer.size() >= (1U << 20)) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

// Always starts from "/", so a relative host path is read as if absolute; each component costs one
// directory listing.
std::string dos_path_of(const std::string& host_path) {
  std::string dos_path = "C:";
  std::string host_dir = "/";
  const auto parts = split_host(host_path);
  for (const auto& part : parts) {
    dos_path += '\\';
    dos_path += dos_name_of(host_dir, part);
    host_dir = host_join(host_dir, part);
  }
  // The root alone gives "C:\".
  if (parts.empty()) dos_path += '\\';
  return dos_path;
}

std::optional<PathTarget> locate(const char* dos_path, bool wildcards) {
  if (dos_path == nullptr) return std::nullopt;
  // Bounded by kMaxDosPath + 1, so an over-long path is detected without reading all of it.
  const std::size_t length = ::strnlen(dos_path, kMaxDosPath + 1);
  if (length == 0 || length > kMaxDosPath) return std::nullopt;
  // Components typed in a field are looked for in the case they were typed.
  const std::string spelled = typed_spelling(std::string_view(dos_path, length));
  std::string_view rest(spelled);

  // "C:foo" is read relative to the current directory; any other drive letter fails.
  if (rest.size() >= 2 && rest[1] == ':') {
    if (upper_ascii(rest[0]) != 'C') return std::nullopt;
    rest.remove_prefix(2);
  }
  std::vector<std::string> dirs;
  // Without a leading separator the path is relative to the host's current directory, since C: is
  // the host root.
  if (!rest.empty() && is_separator(rest.front())) {
    rest.remove_prefix(1);
  } else {
    const auto cwd = host_current_directory();
    if (!cwd) return std::nullopt;
    dirs = split_host(*cwd);
  }

  // Empty components are kept so they can be refused: "C:\A\" gives "A" and "", and "" fails
  // acceptable_component.
  std::vector<std::string_view> components;
  if (!rest.empty()) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = start;
      while (end < rest.size() && !is_separator(rest[end])) ++end;
      components.push_back(rest.substr(start, end - start));
      if (end == rest.size()) break;
      start = end + 1;
    }
  }
  for (std::size_t i = 0; i < components.size(); ++i)
    if (!acceptable_component(components[i], wildcards && i + 1 == components.size())) return std::nullopt;

  PathTarget target;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    if (component == ".") continue;
    // A final ".." pops a directory and leaves `name` empty, naming that directory itself.
    if (component == "..") {
      if (dirs.empty()) return std::nullopt;  // DOS has nothing above the root
      dirs.pop_back();
      continue;
    }
    // The last component is not looked up, so it may name something that does not exist yet.
    if (i + 1 == components.size()) {
      target.name = std::string(component);
      break;
    }
    const std::string here = join_host(dirs);
    auto host_name = find_host_name(here, component);
    // stat follows links, so a symbolic link to a directory is walked through.
    if (!host_name || !is_directory(host_join(here, *host_name))) return std::nullopt;
    dirs.push_back(std::move(*host_name));
  }
  target.host_dir = join_host(dirs);
  return target;
}

std::optional<std::string> existing_host_path(const char* dos_path) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return std::nullopt;
  return find_entry(target->host_dir, target->name);
}

std::optional<std::string> output_host_path(const char* dos_path) {
  const auto target = locate(dos_path, false);
  if (!target || target->name.empty()) return std::nullopt;
  // An existing entry is reused even when it was found only by its DOS alias or by case.
  if (auto existing = find_entry(target->host_dir, target->name)) return existing;
  const auto name = new_host_name(target->name);
  if (!name) return std::nullopt;
  return host_join(target->host_dir, *name);
}

std::optional<std::string> new_host_name(std::string_view dos_name) {
  // "NAME." becomes "NAME", while "A.B." keeps its trailing dot.
  if (dos_name.empty() || dos_name.front() == '.') return std::nullopt;
  if (dos_name.size() > 1 && dos_name.back() == '.' && dos_name.find('.') == dos_name.size() - 1)
    dos_name.remove_suffix(1);
  return std::string(dos_name);
}

}  // namespace dos
