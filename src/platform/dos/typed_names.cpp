#include "platform/dos/typed_names.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/dos/dos_names.h"

namespace dos {
namespace {

// A few fields' worth: the directory, the file name, two destinations, a
// renamed output and the configuration name, with room for older ones.
constexpr std::size_t kMaxNotes = 32;

struct Note {
  std::string upper;  // the text as the field shows it
  std::string typed;  // the same length, in the case typed
};

std::mutex notes_mutex;
// Newest first. A vector takes no memory until the first note, so the
// program starts even where no allocation succeeds.
std::vector<Note> notes;

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A note's text covers the path up to a component's end.
bool covers(std::string_view path, std::string_view text) {
  if (text.empty() || path.size() < text.size() || path.compare(0, text.size(), text) != 0) return false;
  if (path.size() == text.size()) return true;
  const char last = text.back();
  return is_separator(path[text.size()]) || is_separator(last) || last == ':';
}

// The path in its noted spelling; the caller holds the lock.
std::string spelled_locked(std::string_view path) {
  const Note* best = nullptr;
  for (const Note& note : notes)
    if (covers(path, note.upper) && (best == nullptr || note.upper.size() > best->upper.size())) best = &note;
  std::string out(path);
  if (best != nullptr) std::copy(best->typed.begin(), best->typed.end(), out.begin());
  return out;
}

void drop_locked(std::string_view upper_text) {
  notes.erase(std::remove_if(notes.begin(), notes.end(), [&](const Note& n) { return n.upper == upper_text; }),
              notes.end());
}

}  // namespace

void note_typed_name(std::string_view proposed, std::string_view typed) noexcept {
  try {
    const std::lock_guard lock(notes_mutex);
    // What the proposal stood for, and how far the user left it alone: up to
    // the end of the last whole component both texts share.
    const std::string proposal = spelled_locked(proposed);
    std::size_t same = 0;
    while (same < proposed.size() && same < typed.size() && proposed[same] == typed[same]) ++same;
    if (same < proposed.size() || (same < typed.size() && !is_separator(typed[same]))) {
      while (same > 0 && !is_separator(typed[same - 1]) && typed[same - 1] != ':') --same;
    }
    std::string spelling(typed);
    std::copy(proposal.begin(), proposal.begin() + static_cast<std::ptrdiff_t>(same), spelling.begin());
    std::string key = upper(typed);
    drop_locked(key);
    notes.insert(notes.begin(), Note{std::move(key), std::move(spelling)});
    if (notes.size() > kMaxNotes) notes.pop_back();
  } catch (...) {
    // Without memory the name is looked up as DOS would, case-blind.
  }
}

void forget_typed_name(std::string_view dos_text) noexcept {
  try {
    const std::lock_guard lock(notes_mutex);
    drop_locked(upper(dos_text));
  } catch (...) {
  }
}

std::string typed_spelling(std::string_view dos_path) {
  const std::lock_guard lock(notes_mutex);
  return spelled_locked(dos_path);
}

void forget_all_typed_names() noexcept {
  const std::lock_guard lock(notes_mutex);
  notes.clear();
}

}  // namespace dos
