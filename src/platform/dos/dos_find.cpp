#include "platform/dos/dos_find.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_host.h"
#include "platform/dos/dos_names.h"

namespace dos {
namespace {

// Fills one field of a padded name from `text`, up to the end of the field;
// characters beyond it are dropped as DOS drops them.
void fill_field(std::string_view text, char* field, std::size_t width) {
  std::size_t pos = 0;
  for (const char c : text) {
    if (pos == width) break;
    if (c == '*') {
      std::fill(field + pos, field + width, '?');
      break;
    }
    field[pos++] = upper_ascii(c);
  }
}

// Searches in progress.  The transfer area carries only a tag, the slot and
// the search's id, so a slot that was reused or freed is recognised.
constexpr std::size_t kSearchSlots = 8;
constexpr uint8_t kAreaTag[4] = {'F', 'N', 'D', 0x1A};
constexpr std::size_t kAreaSlot = 4;
constexpr std::size_t kAreaId = 5;  // 32-bit little endian
// The listed entry's full host size, which the 32-bit size field cannot hold
// from 4 GiB on.  Kept in the area itself, so it stays right after the search
// has ended or been pushed out, and in a copy of the area.
constexpr std::size_t kAreaHostSize = 9;  // 64-bit little endian
static_assert(kAreaHostSize + 8 <= kAreaAttribute, "search state must stay in the reserved bytes");

struct Search {
  uint32_t id = 0;  // 0: slot free
  uint16_t mask = 0;
  std::string host_dir;
  std::vector<NameEntry> matches;  // names that fit the pattern, in directory order
  std::size_t next = 0;
  // The entry last put into the area and the file it was listed as.
  std::string last_name;
  FileIdentity last_identity;
};

std::array<Search, kSearchSlots> searches;
uint32_t last_search_id = 0;

void put16(TransferArea& area, std::size_t at, uint16_t value) {
  area.bytes[at] = static_cast<uint8_t>(value & 0xFF);
  area.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(TransferArea& area, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) area.bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void put64(TransferArea& area, std::size_t at, uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) area.bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t get16(const TransferArea& area, std::size_t at) {
  return static_cast<uint16_t>(area.bytes[at] | area.bytes[at + 1] << 8);
}

uint32_t get32(const TransferArea& area, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(area.bytes[at + i]) << (8 * i);
  return value;
}

uint64_t get64(const TransferArea& area, std::size_t at) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(area.bytes[at + i]) << (8 * i);
  return value;
}

bool filled_by_search(const TransferArea& area) { return std::memcmp(area.bytes, kAreaTag, sizeof kAreaTag) == 0; }

// The slot of the live search an area belongs to, if any.
Search* search_of(const TransferArea& area) {
  if (!filled_by_search(area)) return nullptr;
  const std::size_t slot = area.bytes[kAreaSlot];
  const uint32_t id = get32(area, kAreaId);
  if (slot >= kSearchSlots || id == 0 || searches[slot].id != id) return nullptr;
  return &searches[slot];
}

// A free slot, else the one of the oldest search; that search then ends.
std::size_t take_slot() {
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < kSearchSlots; ++i) {
    if (searches[i].id == 0) return i;
    if (searches[i].id < searches[chosen].id) chosen = i;
  }
  return chosen;
}

void free_search(Search& search) { search = Search{}; }

// Fills the area with the next match whose kind the mask admits.  Entries are
// looked at only now, so one that vanished since Find First is skipped.
bool deliver(Search& search, TransferArea& area) {
  while (search.next < search.matches.size()) {
    const NameEntry& entry = search.matches[search.next++];
    struct statx st {};
    FileIdentity identity;
    // Following links: a link lists as what it points to; a dangling one not at all.
    if (!stat_identity(AT_FDCWD, host_join(search.host_dir, entry.host).c_str(), 0, st, identity)) continue;
    uint8_t attribute = 0;
    if (S_ISDIR(st.stx_mode)) {
      attribute |= kAttrDirectory;
    } else if (!S_ISREG(st.stx_mode)) {
      continue;  // fifos, sockets and devices are no DOS files
    }
    if (entry.host.front() == '.') attribute |= kAttrHidden;
    if ((st.stx_mode & S_IWUSR) == 0) attribute |= kAttrReadOnly;
    const uint8_t special = attribute & (kAttrHidden | kAttrSystem | kAttrDirectory);
    if ((special & ~search.mask) != 0) continue;

    search.last_name = entry.host;
    search.last_identity = identity;
    const DosStamp stamp = dos_stamp(static_cast<time_t>(st.stx_mtime.tv_sec));
    const uint64_t length = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    // DOS cannot tell a size of 4 GiB or more: it gets the largest it can.
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFFFU));
    put64(area, kAreaHostSize, length);
    area.bytes[kAreaAttribute] = attribute;
    put16(area, kAreaTime, stamp.time);
    put16(area, kAreaDate, stamp.date);
    put32(area, kAreaSize, size);
    std::fill(area.bytes + kAreaName, area.bytes + sizeof area.bytes, uint8_t{0});
    std::memcpy(area.bytes + kAreaName, entry.dos.data(), std::min(entry.dos.size(), kShortNameSize - 1));
    return true;
  }
  free_search(search);  // a finished search gives its slot back at once
  return false;
}

}  // namespace

std::optional<PaddedName> pad_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  PaddedName padded;
  padded.fill(' ');
  fill_field(base, padded.data(), 8);
  fill_field(ext, padded.data() + 8, 3);
  return padded;
}

bool padded_match(const PaddedName& pattern, const PaddedName& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

bool matches_pattern(std::string_view pattern, std::string_view dos_name) {
  const auto padded_pattern = pad_name(pattern);
  const auto padded_name = pad_name(dos_name);
  return padded_pattern && padded_name && padded_match(*padded_pattern, *padded_name);
}

DosStamp dos_stamp(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return {static_cast<uint16_t>((1 << 5) | 1), 0};
  const int year = local.tm_year + 1900;
  if (year < 1980) return {static_cast<uint16_t>((1 << 5) | 1), 0};  // 1 January 1980, 00:00:00
  if (year > 2107)                                                   // 31 December 2107, 23:59:58
    return {static_cast<uint16_t>((127 << 9) | (12 << 5) | 31), static_cast<uint16_t>((23 << 11) | (59 << 5) | 29)};
  const int date = ((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
  // A leap second (60) is stored as the last even second.
  const int time = (local.tm_hour << 11) | (local.tm_min << 5) | (std::min(local.tm_sec, 59) / 2);
  return {static_cast<uint16_t>(date), static_cast<uint16_t>(time)};
}

bool find_first(const char* dos_pattern, uint16_t attribute_mask, TransferArea& area) noexcept {
  // Starting over in an area ends the search it held.
  if (Search* previous = search_of(area)) free_search(*previous);
  std::fill(area.bytes, area.bytes + kAreaAttribute, uint8_t{0});
  try {
    const auto target = locate(dos_pattern, true);
    if (!target || target->name.empty()) return false;
    const auto pattern = pad_name(target->name);
    if (!pattern) return false;
    auto entries = list_directory(target->host_dir);
    if (!entries) return false;

    std::vector<NameEntry> matches;
    for (auto& entry : *entries) {
      if (entry.dos.empty()) continue;
      const auto name = pad_name(entry.dos);
      if (name && padded_match(*pattern, *name)) matches.push_back(std::move(entry));
    }
    if (matches.empty()) return false;

    const std::size_t slot = take_slot();
    Search& search = searches[slot];
    free_search(search);
    search.host_dir = target->host_dir;
    search.matches = std::move(matches);
    search.mask = attribute_mask;
    if (++last_search_id == 0) last_search_id = 1;
    search.id = last_search_id;

    std::memcpy(area.bytes, kAreaTag, sizeof kAreaTag);
    area.bytes[kAreaSlot] = static_cast<uint8_t>(slot);
    put32(area, kAreaId, search.id);
    return deliver(search, area);
  } catch (...) {
    return false;  // out of memory: the search fails like a missing directory
  }
}

FoundEntry decode_found(const TransferArea& area) noexcept {
  FoundEntry entry{};
  static_assert(sizeof entry.name == kShortNameSize);
  std::memcpy(entry.name, area.bytes + kAreaName, kShortNameSize - 1);  // the last stays NUL
  entry.attribute = area.bytes[kAreaAttribute];
  entry.date = get16(area, kAreaDate);
  entry.time = get16(area, kAreaTime);
  entry.size = get32(area, kAreaSize);
  entry.host_size = filled_by_search(area) ? get64(area, kAreaHostSize) : entry.size;
  return entry;
}

bool found_host_file(const TransferArea& area, HostFile& out) noexcept {
  const Search* search = search_of(area);
  if (search == nullptr || search->next == 0) return false;
  try {
    out = HostFile{search->host_dir, search->last_name, search->last_identity};
    return true;
  } catch (...) {
    return false;
  }
}

bool find_next(TransferArea& area) noexcept {
  Search* search = search_of(area);
  if (search == nullptr) return false;
  try {
    return deliver(*search, area);
  } catch (...) {
    free_search(*search);
    return false;
  }
}

}  // namespace dos
