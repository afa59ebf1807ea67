#pragma once
// helpgen builds the four help and manual files that the program reads
// ("CLKBXHlp.INX", "CLKBXHlp.TXT", "CLKBXMan.INX", "CLKBXMan.TXT") from
// readable page sources kept in the repository.
//
// Source layout, below the texts folder:
//   help/<id>-<words>.txt     one context-help page per location, e.g. help/0020-menu-bar.txt
//   manual/<id>-<words>.txt   one manual page per location, e.g. manual/0050-quick-start.txt
// The location id is the number the file name starts with (1 to 32767). Other files
// (not ending in .txt, or hidden) are ignored.
//
// Page text: plain ASCII, one source line per screen row. Tabs count as the
// viewer shows them, eight blanks. Markers, which take no room on screen:
//   {hi} ... {/hi}   text color toggle (byte 30): main text <-> secondary text
//   {bg} ... {/bg}   background toggle (byte 31): alternate <-> secondary background
//   {{               a literal '{'
// Trailing empty lines at the end of a file are dropped.
//
// Refused, with the file, line and location named: a line wider than 78 columns,
// a page that does not fit 22 rows (a line of exactly 78 columns takes two rows,
// since the viewer's cursor wraps as soon as the last column is written), a '#'
// (it ends a page in the text file), a non-ASCII or control character other than
// tab, an unknown or unbalanced marker, two markers with no text between them (the
// viewer takes the byte after a toggle at once, so that byte must be an ordinary
// one; every line ends with a line feed, so a page never ends on a toggle), a
// duplicate id, more than 50 locations in one book, and a required location that
// has no page.
//
// Output: a 300-byte index of 50 records {int16 id, uint32 offset}, little-endian,
// in ascending id order, unused records holding id -1 and offset 0; and a text file
// holding the pages in the same order, each ended by '#' and a line feed. The
// output depends only on the sources, so repeated runs give identical files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace helpgen {

inline constexpr int kPageRows = 22;  // the viewer's 23rd row carries its footer
inline constexpr int kPageColumns = 78;
inline constexpr int kTabColumns = 8;
inline constexpr std::size_t kIndexRecords = 50;
inline constexpr std::size_t kIndexRecordSize = 6;
inline constexpr std::size_t kIndexFileSize = 300;
static_assert(kIndexRecords * kIndexRecordSize == kIndexFileSize);

// Location 0 is what an empty help list asks for, so unused records must not hold it.
inline constexpr std::int16_t kUnusedId = -1;
inline constexpr char kTextColorToggle = 30;
inline constexpr char kBackgroundToggle = 31;
inline constexpr char kPageEnd = '#';

// Every location that a screen of the program shows help for.
inline constexpr std::array<std::int16_t, 32> kRequiredHelp{1,   5,   20,  21,  50,  55,  60,  61,  65,  70,  75,
                                                            80,  85,  90,  95,  96,  100, 110, 150, 200, 205, 210,
                                                            300, 301, 302, 310, 320, 330, 350, 351, 400, 500};
// Every location that a Manual command shows.
inline constexpr std::array<std::int16_t, 18> kRequiredManual{50,  51,  100, 200, 201, 202, 300, 500, 900,
                                                              901, 902, 903, 904, 905, 906, 907, 908, 909};
static_assert(kRequiredHelp.size() <= kIndexRecords && kRequiredManual.size() <= kIndexRecords);

struct BookSpec {
  std::string_view folder;      // below the texts folder
  std::string_view index_name;  // output file names
  std::string_view text_name;
  std::span<const std::int16_t> required;
};

inline constexpr std::array<BookSpec, 2> kBooks{{
    {"help", "CLKBXHlp.INX", "CLKBXHlp.TXT", kRequiredHelp},
    {"manual", "CLKBXMan.INX", "CLKBXMan.TXT", kRequiredManual},
}};

// Messages for the author, each naming the file, line and location concerned.
using Problems = std::vector<std::string>;

struct Page {
  std::int16_t id = 0;
  std::string origin;  // source file, for messages
  std::string text;    // bytes as the viewer reads them, without the closing '#'
};

struct BookFiles {
  std::string index;  // exactly kIndexFileSize bytes
  std::string text;
};

// The location id a page source's file name starts with, if it is a valid one.
std::optional<std::int16_t> id_from_file_name(std::string_view file_name);

// Turns one page source into viewer bytes; nullopt when it is refused (reasons in problems).
std::optional<std::string> encode_page(std::string_view source, std::string_view origin, std::int16_t id,
                                       Problems& problems);

// Duplicate ids, the index capacity and the required locations of one book.
void check_book(std::span<const Page> pages, const BookSpec& book, Problems& problems);

// Reads and checks every page of one book; pages come back in ascending id order.
// A refused page comes back with empty text, so the book checks still see its id;
// the book must not be written when problems were reported.
std::vector<Page> read_book(const std::filesystem::path& texts_dir, const BookSpec& book, Problems& problems);

// The index and text file of one checked book (at most kIndexRecords pages, ascending ids).
BookFiles build_book_files(std::span<const Page> pages);

// Reads both books and, only when nothing was refused, writes the four files.
bool generate(const std::filesystem::path& texts_dir, const std::filesystem::path& out_dir, Problems& problems);

}  // namespace helpgen
