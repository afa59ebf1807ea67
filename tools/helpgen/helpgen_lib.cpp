/*
 * Turns the help and manual page sources into the viewer's index and text files. read_book lists a
 * book's .txt files, takes each id from the file name, encodes each file through a PageEncoder fed
 * one line at a time and then finished, and passes the pages to check_book. build_book_files lays
 * the id-sorted pages out as fixed records plus text, and generate writes all four files only when
 * the run added no problem. Every stage appends to the shared Problems list and keeps going, so
 * one run reports as much as it can find.
 */
#include "helpgen_lib.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

namespace helpgen {
namespace {

namespace fs = std::filesystem;

// The high nibble comes first, so byte 27 gives "0x1B" (27 >> 4 = 1, 27 & 15 = 11).
std::string hex_byte(unsigned char c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return {'0', 'x', digits[c >> 4], digits[c & 15]};
}

// Writes the lowest byte first; a uint16 id of -1 becomes 0xFFFF and is written as FF FF.
void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

struct Marker {
  std::string_view name;
  char byte;
  bool opens;
};

// An opening marker and its closing marker share one byte, because the viewer only toggles; opens
// serves only the balance checks.
constexpr std::array<Marker, 4> kMarkers{{
    {"hi", kTextColorToggle, true},
    {"/hi", kTextColorToggle, false},
    {"bg", kBackgroundToggle, true},
    {"/bg", kBackgroundToggle, false},
}};

// Walks one page source line by line, producing the viewer's bytes and the
// author's problems, and keeping track of where the viewer's cursor ends up.
class PageEncoder {
 public:
  // origin is kept as a view, so the string behind it must outlive the encoder.
  PageEncoder(std::string_view origin, std::int16_t id, Problems& problems)
      : origin_(origin), id_(id), problems_(problems) {}

  // Keeps scanning after a bad byte so that one line can report several problems. An unclosed '{'
  // returns at once, so that line gets no width or row check and no line feed; failed_ is already
  // set, so its output is discarded.
  void line(std::string_view text, int number) {
    number_ = number;
    int columns = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      const auto byte = static_cast<unsigned char>(c);
      if (c == '{') {
        if (i + 1 < text.size() && text[i + 1] == '{') {
          emit('{');
          ++columns;
          ++i;
          continue;
        }
        // The marker ends at the first '}'. For "{hi}x", i moves to the '}', the loop's ++i
        // resumes at 'x', and the marker adds no column.
        const auto close = text.find('}', i);
        if (close == std::string_view::npos) {
          report("'{' starts a marker that is never closed with '}' (write {{ for a '{')");
          return;
        }
        marker(text.substr(i + 1, close - i - 1));
        i = close;
      } else if (c == '\t') {
        emit(c);
        // A tab counts as a fixed eight columns wherever it stands, matching the viewer.
        columns += kTabColumns;
      } else if (c == kPageEnd) {
        report("'#' ends a page in the help file and cannot appear in its text");
      } else if (byte < 32 || byte > 126) {
        // Byte 127 is reported as a control character and bytes above it as non-ASCII. Refused
        // bytes are neither emitted nor counted.
        report((byte < 32 || byte == 127 ? "control character " : "non-ASCII byte ") + hex_byte(byte) +
               " (only printable ASCII and tab are allowed)");
      } else {
        emit(c);
        ++columns;
      }
    }
    if (columns > kPageColumns) {
      report("line is " + std::to_string(columns) + " columns wide; at most " + std::to_string(kPageColumns) +
             " fit (a tab counts as " + std::to_string(kTabColumns) + ")");
    }
    emit('\n');
    // The viewer wraps as soon as the last column is written, so a full-width
    // line followed by a line feed leaves an empty row behind it.
    const bool full_width = columns >= kPageColumns;
    saw_full_width_ = saw_full_width_ || full_width;
    // A 78-column line adds two rows, so eleven such lines already fill the 22 rows. The too-long
    // problem is reported once per page, at the first line that passes the limit.
    rows_ += full_width ? 2 : 1;
    if (rows_ > kPageRows && !too_long_reported_) {
      too_long_reported_ = true;
      report("page is longer than " + std::to_string(kPageRows) + " rows: this line ends on row " +
             std::to_string(rows_) +
             (saw_full_width_ ? " (a line of " + std::to_string(kPageColumns) + " columns takes two rows)"
                              : std::string()));
    }
  }

  // Called after the last line. An unclosed marker is reported at the line that opened it, and any
  // problem on this page yields nullopt, so partly encoded text is never returned.
  std::optional<std::string> finish() {
    if (text_open_line_ != 0) {
      number_ = text_open_line_;
      report("{hi} is never closed with {/hi}");
    }
    if (background_open_line_ != 0) {
      number_ = background_open_line_;
      report("{bg} is never closed with {/bg}");
    }
    if (failed_) return std::nullopt;
    return std::move(out_);
  }

 private:
  // Checks run in order: unknown name, second open, close without open, then adjacency. The
  // adjacency problem still emits the byte, so balance tracking stays correct.
  void marker(std::string_view name) {
    const auto found = std::find_if(kMarkers.begin(), kMarkers.end(), [&](const Marker& m) { return m.name == name; });
    if (found == kMarkers.end()) {
      report("unknown marker {" + std::string(name) + "} (known: {hi} {/hi} {bg} {/bg}, and {{ for a '{')");
      return;
    }
    int& open_line = found->byte == kTextColorToggle ? text_open_line_ : background_open_line_;
    const std::string pair = found->byte == kTextColorToggle ? "hi" : "bg";
    if (found->opens && open_line != 0) {
      report("{" + pair + "} while {" + pair + "} from line " + std::to_string(open_line) + " is still open");
      return;
    }
    if (!found->opens && open_line == 0) {
      report("{/" + pair + "} without an open {" + pair + "}");
      return;
    }
    // The previous byte can only be a toggle if nothing came between. Markers on separate lines
    // never trip this check, because every line ends with a line feed.
    if (!out_.empty() && is_toggle(out_.back())) {
      report("two markers with no text between them; the viewer would show the second one");
    }
    // Line numbers start at 1, so 0 is free to mean closed.
    open_line = found->opens ? number_ : 0;
    emit(found->byte);
  }

  static bool is_toggle(char c) { return c == kTextColorToggle || c == kBackgroundToggle; }

  void emit(char c) { out_.push_back(c); }

  // Any report fails the whole page. number_ is the current line, except where finish points it
  // back at an opening line.
  void report(const std::string& what) {
    failed_ = true;
    problems_.push_back(std::string(origin_) + ":" + std::to_string(number_) + ": location " + std::to_string(id_) +
                        ": " + what);
  }

  std::string_view origin_;
  std::int16_t id_;
  Problems& problems_;
  std::string out_;
  int number_ = 0;
  int rows_ = 0;
  int text_open_line_ = 0;        // line of the open {hi}, 0 when closed
  int background_open_line_ = 0;  // line of the open {bg}, 0 when closed
  bool too_long_reported_ = false;
  bool saw_full_width_ = false;
  bool failed_ = false;
};

// An empty line counts as blank too.
bool is_blank_line(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool write_file(const fs::path& path, const std::string& bytes, Problems& problems) {
  // Written beside the target and renamed, so a failed run leaves no half file.
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking the stream after close catches both a failed open and a failed write.
    if (!out) {
      problems.push_back(temporary.string() + ": cannot write");
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    problems.push_back(path.string() + ": cannot write: " + error.message());
    // The removal reuses error and its result is ignored, since the call already fails.
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace

// "0020-menu-bar.txt" gives the stem "0020-menu-bar", five chars at most of leading digits, then
// '-' with words after it, so the id is 20. "20.txt" is accepted; "20-.txt", "20a.txt", "0.txt",
// "123456.txt" and "40000.txt" are refused.
std::optional<std::int16_t> id_from_file_name(std::string_view file_name) {
  constexpr std::string_view kSuffix = ".txt";
  if (file_name.size() <= kSuffix.size() || !file_name.ends_with(kSuffix)) return std::nullopt;
  const auto stem = file_name.substr(0, file_name.size() - kSuffix.size());
  // find_first_not_of returns npos for an all-digit stem, so min clamps it to the stem's length.
  const auto digits_end = std::min(stem.find_first_not_of("0123456789"), stem.size());
  if (digits_end == 0 || digits_end > 5) return std::nullopt;
  if (digits_end < stem.size() && (stem[digits_end] != '-' || digits_end + 1 == stem.size())) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(stem.data(), stem.data() + digits_end, value);
  if (value < 1 || value > std::numeric_limits<std::int16_t>::max()) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

std::optional<std::string> encode_page(std::string_view source, std::string_view origin, std::int16_t id,
                                       Problems& problems) {
  // A final line feed adds no empty line, because the loop stops at the end of the source. A '\r'
  // stays in the line and is reported as a control character.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < source.size()) {
    const auto end = std::min(source.find('\n', start), source.size());
    lines.push_back(source.substr(start, end - start));
    start = end + 1;
  }
  while (!lines.empty() && is_blank_line(lines.back())) lines.pop_back();

  PageEncoder encoder(origin, id, problems);
  int number = 0;
  // Numbering from 1 matches the line numbers shown in messages.
  for (const auto line : lines) encoder.line(line, ++number);
  return encoder.finish();
}

// The stable sort puts equal ids next to each other in file order, so each extra copy is reported
// against the one before it; three copies give two messages.
void check_book(std::span<const Page> pages, const BookSpec& book, Problems& problems) {
  const std::string folder(book.folder);
  std::vector<const Page*> by_id;
  for (const auto& page : pages) by_id.push_back(&page);
  std::stable_sort(by_id.begin(), by_id.end(), [](const Page* a, const Page* b) { return a->id < b->id; });
  for (std::size_t i = 1; i < by_id.size(); ++i) {
    if (by_id[i]->id == by_id[i - 1]->id) {
      problems.push_back(by_id[i]->origin + ":1: location " + std::to_string(by_id[i]->id) +
                         ": duplicate id, also used by " + by_id[i - 1]->origin);
    }
  }
  if (pages.size() > kIndexRecords) {
    problems.push_back(folder + ": " + std::to_string(pages.size()) + " locations; an index holds at most " +
                       std::to_string(kIndexRecords));
  }
  for (const auto id : book.required) {
    const bool present = std::any_of(pages.begin(), pages.end(), [id](const Page& page) { return page.id == id; });
    if (!present) {
      auto digits = std::to_string(id);
      // Pads the hinted file name to four digits, so id 5 suggests "0005-<words>.txt".
      if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
      problems.push_back(folder + ": location " + std::to_string(id) + " is required but has no page (" + folder + "/" +
                         digits + "-<words>.txt)");
    }
  }
}

// A missing folder returns before check_book, so its required ids are not reported as missing as
// well.
std::vector<Page> read_book(const std::filesystem::path& texts_dir, const BookSpec& book, Problems& problems) {
  const fs::path folder = texts_dir / fs::path(book.folder);
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    problems.push_back(folder.string() + ": folder of " + std::string(book.folder) + " pages not found");
    return {};
  }
  std::vector<fs::path> files;
  // A listing error ends the loop, but the files already found are still read.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const auto name = it->path().filename().string();
    if (name.starts_with('.') || !name.ends_with(".txt")) continue;
    if (!it->is_regular_file(error)) continue;
    files.push_back(it->path());
  }
  if (error) problems.push_back(folder.string() + ": cannot list: " + error.message());
  std::sort(files.begin(), files.end());  // directory order is not stable

  std::vector<Page> pages;
  for (const auto& file : files) {
    const auto origin = file.string();
    const auto id = id_from_file_name(file.filename().string());
    // A file with a bad name is skipped entirely and does not count as present for its id.
    if (!id) {
      problems.push_back(origin + ":1: the file name must start with its location id " +
                         "(1 to 32767), as in 0020-menu-bar.txt");
      continue;
    }
    std::ifstream in(file, std::ios::binary);
    std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || !in.is_open()) {
      problems.push_back(origin + ":1: location " + std::to_string(*id) + ": cannot read");
      continue;
    }
    // A refused page still counts as present, so its id is not also reported missing.
    auto text = encode_page(source, origin, *id, problems);
    pages.push_back(Page{*id, origin, text ? std::move(*text) : std::string()});
  }
  check_book(pages, book, problems);
  // Sorts stably, so pages with the same id keep their file-name order.
  std::stable_sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.id < b.id; });
  return pages;
}

// Expects ascending ids; pages past kIndexRecords are ignored. Each offset is where a page starts
// in the text, so a first page "ab\n" at offset 0 puts the next page at 5 (3 text bytes plus '#'
// and line feed).
BookFiles build_book_files(std::span<const Page> pages) {
  BookFiles files;
  files.index.reserve(kIndexFileSize);
  for (std::size_t k = 0; k < kIndexRecords; ++k) {
    if (k < pages.size()) {
      put_le(files.index, static_cast<std::uint16_t>(pages[k].id), 2);
      put_le(files.index, static_cast<std::uint32_t>(files.text.size()), 4);
      files.text += pages[k].text;
      files.text += kPageEnd;
      files.text += '\n';  // keeps the text file readable; never shown
    } else {
      put_le(files.index, static_cast<std::uint16_t>(kUnusedId), 2);
      put_le(files.index, 0, 4);
    }
  }
  return files;
}

bool generate(const std::filesystem::path& texts_dir, const std::filesystem::path& out_dir, Problems& problems) {
  // Counts only the problems added by this call, so entries already in the list do not block
  // writing.
  const auto problems_before = problems.size();
  std::array<BookFiles, kBooks.size()> outputs;
  for (std::size_t b = 0; b < kBooks.size(); ++b) {
    const auto pages = read_book(texts_dir, kBooks[b], problems);
    // An overfull book is not built, and check_book has already reported it, so generate returns
    // false before writing anything.
    if (pages.size() <= kIndexRecords) outputs[b] = build_book_files(pages);
  }
  if (problems.size() != problems_before) return false;

  std::error_code error;
  fs::create_directories(out_dir, error);
  if (error) {
    problems.push_back(out_dir.string() + ": cannot create: " + error.message());
    return false;
  }
  bool written = true;
  for (std::size_t b = 0; b < kBooks.size(); ++b) {
    // write_file is called before the &&, so every file is attempted even after one has failed.
    written = write_file(out_dir / fs::path(kBooks[b].index_name), outputs[b].index, problems) && written;
    written = write_file(out_dir / fs::path(kBooks[b].text_name), outputs[b].text, problems) && written;
  }
  return written;
}

}  // namespace helpgen
