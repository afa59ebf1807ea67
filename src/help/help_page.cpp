#include "help/help_page.h"

#include <array>
#include <cstdint>
#include <limits>

#include "help/help_index.h"
#include "platform/dos/dos_files.h"
#include "platform/pc/fixed_text.h"
#include "screen/video.h"
#include "screen/window_output.h"
#include "state/config_record.h"

namespace {

// Bytes of the text file with a meaning of their own.
constexpr uint8_t kToggleText = 30;        // main text <-> secondary text color
constexpr uint8_t kToggleBackground = 31;  // alternate <-> secondary background
constexpr uint8_t kCarriageReturn = 13;    // dropped, so lines may end in CR LF
constexpr uint8_t kEndOfText = '#';
constexpr uint32_t kPageByteLimit = 1u << 20;

// Why a page cannot be shown: two lines, the installed help path, and for the
// manual a closing remark.
struct Message {
  const char* first;
  const char* second;
  const char* closing;  // nullptr for none
};

struct Book {
  const HelpIndex& index;
  const BookHome& home;
  const char* text_file;
  Message not_in_index;
  Message cannot_open;
};

constexpr const char* kManualMayBeMissing =
    "\n\n   Some versions of CLKBX may not include the manual due to space limitations!";

const Book kHelpBook{
    help_index,
    help_home,
    kHelpTextFile,
    {"\n\n\n\n   No help available for this help location.",
     "\n   Please ensure CLKBXHLP.TXT and CLKBXHLP.INX are in default directory.", nullptr},
    {"\n\n\n\n   Error opening CLKBXHLP.TXT!  Both CLKBXHLP.TXT AND CLKBXHLP.INX must",
     "\n   be available in the installed path before help can be accessed!", nullptr},
};

const Book kManualBook{
    manual_index,
    manual_home,
    kManualTextFile,
    {"\n\n\n\n   Error opening CLKBXMAN.TXT for this manual location!",
     "\n   CLKBXMAN.TXT and CLKBXMAN.INX must be in local directory!", kManualMayBeMissing},
    {"\n\n\n\n   Error opening CLKBXMAN.TXT!  Both CLKBXMAN.TXT AND CLKBXMAN.INX",
     "\n   must be available before the on-line manual can be accessed!", kManualMayBeMissing},
};

void show_message(const Message& message, TextWindow& window) {
  const uint16_t attribute = make_attribute(live_config.alternate_bg, live_config.main_text);
  // The path as the user installed it; a loaded file may fill the field
  // without a terminating NUL.
  char installed_path[sizeof live_config.help_path];
  copy_field(installed_path, live_config.help_path);
  win_printf_attr(window, attribute, "%s", message.first);
  win_printf_attr(window, attribute, "%s", message.second);
  win_printf_attr(window, attribute, "\n\n   Installed path: %s", installed_path);
  if (message.closing != nullptr) win_printf_attr(window, attribute, "%s", message.closing);
}

// Puts the text from the file's position up to the first '#' into the
// window. The file is read in chunks, each byte taken as it comes; the end
// of the file (or a read error) ends the text as a '#' would, and so does the
// page bound: far beyond any real page (some 13,000 rows, which scroll through
// the shown ones anyway), it keeps a huge file without '#' from stalling
// every page.
void show_text(dos::File& text, TextWindow& window) {
  // Every page starts in the plain colors.
  bool secondary_text = false;
  bool secondary_bg = false;
  std::array<uint8_t, 512> chunk;
  for (uint32_t taken = 0; taken < kPageByteLimit; taken += static_cast<uint32_t>(chunk.size())) {
    const int32_t got = text.read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (got <= 0) return;
    for (int32_t k = 0; k < got; ++k) {
      const uint8_t byte = chunk[static_cast<size_t>(k)];
      switch (byte) {
        case kToggleText: secondary_text = !secondary_text; break;
        case kToggleBackground: secondary_bg = !secondary_bg; break;
        case kCarriageReturn: break;
        case kEndOfText: return;
        default:
          win_buf_putc(window,
                       make_attribute(secondary_bg ? live_config.secondary_bg : live_config.alternate_bg,
                                      secondary_text ? live_config.secondary_text : live_config.main_text),
                       byte);
          break;
      }
    }
  }
}

void show_page(const Book& book, int16_t id, TextWindow& window) {
  const IndexEntry* entry = find_index_entry(book.index, id);
  if (entry == nullptr) {
    show_message(book.not_in_index, window);
    return;
  }
  dos::File text = open_book_file(book.home, book.text_file);
  if (!text.is_open()) {
    show_message(book.cannot_open, window);
    return;
  }
  // An offset the file cannot be positioned at has no text; one beyond the
  // end simply reads nothing.
  if (entry->offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return;
  if (text.seek(static_cast<int32_t>(entry->offset), 0) < 0) return;
  show_text(text, window);
}

}  // namespace

void show_help_page(int16_t id, TextWindow& window) { show_page(kHelpBook, id, window); }

void show_manual_page(int16_t id, TextWindow& window) { show_page(kManualBook, id, window); }
