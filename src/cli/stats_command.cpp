/*
 * Prints a file's byte statistics as aligned text or as one JSON object per file, and runs the
 * stats command over the named files. run_stats opens each name and counts its bytes through
 * count_file while a ProgressLine reports progress. It then hands the counts to one of the two
 * printers. Both printers derive their figures from byte_figures and histogram_blocks. json_string
 * and hex_bytes let a name that is not UTF-8 still appear in valid JSON.
 */
#include "cli/stats_command.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "platform/host/host_files.h"
#include "platform/host/shell_quote.h"
#include "platform/host/stream_files.h"
#include "platform/host/utf8.h"
#include "platform/terminal/host_terminal.h"

namespace {

using ull = unsigned long long;

// "156" or "156.5": the median is a whole count or one half above it.
std::string median_number(const ByteFigures& figures) {
  // Median 156 with the half flag set gives "156.5", which is still a valid JSON number.
  return std::to_string(figures.median) + (figures.median_half ? ".5" : "");
}

// A JSON string of a name. A name that is UTF-8 is written as it is, with
// the characters JSON or a terminal cannot take as they are escaped; in one
// that is not, each decoding error becomes one U+FFFD (as strict decoders
// replace them), and the caller adds the name's bytes in hex beside it.
std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    char32_t code = 0;
    // A length of 0 means the bytes at this point do not decode as one character; otherwise code
    // holds the character.
    const std::size_t length = host::utf8_decode(text.substr(at), code);
    char escaped[8];
    if (length == 0) {
      out += "\\ufffd";
      // The run utf8_error_length reports is skipped as a whole, so it produces a single
      // replacement.
      at += host::utf8_error_length(text.substr(at));
      continue;
    }
    // Quote and backslash must be escaped for the string to stay valid JSON.
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\t') {
      out += "\\t";
    } else if (host::acts_on_terminal(code)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(code));
      out += escaped;
    } else {
      // The original bytes are copied, not re-encoded, so a valid name comes out exactly as it
      // was.
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

// The bytes of a name in lower-case hex, two digits each.
std::string hex_bytes(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    // High nibble first, then low: the byte 0xC3 gives "c3".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

}  // namespace

void print_stats_text(std::ostream& out, const char* name, const ByteCounts& counts) {
  const ByteFigures figures = byte_figures(counts);
  const HistogramBlocks blocks = histogram_blocks(counts);
  char line[160];
  out << "file: " << quoted(name) << '\n';
  out << "characters: " << counts.total << '\n';
  std::snprintf(line, sizeof line, "mode: %u (%02X hex)\n", static_cast<unsigned>(figures.mode),
                static_cast<unsigned>(figures.mode));
  out << line;
  out << "median: " << figures.median << (figures.median_half ? " 1/2" : "") << '\n';
  out << "mean: " << figures.mean << '\n';
  out << "std dev: " << figures.std_dev << '\n';
  out << "range: " << figures.range << " [ min = " << figures.min_count << "  max = " << figures.max_count << " ]\n";

  // Every column as wide as the widest count, so the table stays a table.
  int width = 1;
  // The width is the widest count's decimal length; a largest count of 12345 makes every column,
  // headings included, five wide.
  for (const uint64_t count : counts.counts) width = std::max(width, static_cast<int>(std::to_string(count).size()));
  out << "counts:\n   ";
  for (int column = 0; column < 16; ++column) {
    // Each column heading is the low hex digit of the byte value, right-aligned to the shared
    // width.
    std::snprintf(line, sizeof line, " %*X", width, column);
    out << line;
  }
  for (int v = 0; v < kByteValues; ++v) {
    if (v % 16 == 0) {
      // Each row starts with its high hex digit followed by 0, so the row headed 4 covers values
      // 0x40 to 0x4F.
      std::snprintf(line, sizeof line, "\n%X0 ", v / 16);
      out << line;
    }
    std::snprintf(line, sizeof line, " %*llu", width, static_cast<ull>(counts.counts[static_cast<std::size_t>(v)]));
    out << line;
  }
  out << "\nblock sums:\n";
  for (int j = 0; j < kHistogramBlocks; ++j) {
    // Each block covers kValuesPerBlock consecutive values; if it were 16, block 2 would print as
    // 32 to 47.
    std::snprintf(line, sizeof line, "%3d to %3d = %llu\n", j * kValuesPerBlock,
                  j * kValuesPerBlock + kValuesPerBlock - 1,
                  static_cast<ull>(blocks.sums[static_cast<std::size_t>(j)]));
    out << line;
  }
}

void print_stats_json(std::ostream& out, const char* name, const ByteCounts& counts) {
  const ByteFigures figures = byte_figures(counts);
  const HistogramBlocks blocks = histogram_blocks(counts);
  out << "{\"file\": " << json_string(name);
  // A name that is not UTF-8 lost bytes to U+FFFD in the string above, so its exact bytes follow
  // in hex.
  if (!host::is_utf8(name)) out << ", \"file_bytes\": \"" << hex_bytes(name) << '"';
  out << ", \"characters\": " << counts.total << ", \"mode\": " << static_cast<unsigned>(figures.mode)
      << ", \"median\": " << median_number(figures) << ", \"mean\": " << figures.mean
      << ", \"std_dev\": " << figures.std_dev << ", \"range\": " << figures.range << ", \"min\": " << figures.min_count
      << ", \"max\": " << figures.max_count << ", \"counts\": [";
  // Every byte value's count, in order from 0, with commas only between entries.
  for (int v = 0; v < kByteValues; ++v) out << (v == 0 ? "" : ", ") << counts.counts[static_cast<std::size_t>(v)];
  out << "], \"block_sums\": [";
  for (int j = 0; j < kHistogramBlocks; ++j) out << (j == 0 ? "" : ", ") << blocks.sums[static_cast<std::size_t>(j)];
  out << "]}\n";
}

int run_stats(const CommandLine& line, std::ostream& out, std::ostream& err) {
  int status = kExitDone;
  bool first = true;
  for (const char* name : line.files) {
    host::Opened opened = host::open_source(name);
    if (!opened.file) {
      report(err) << "cannot open " << quoted(name) << ": " << host::problem_text(opened.problem) << '\n';
      // A failure sets the exit status, but the remaining files are still processed.
      status = kExitFailed;
      continue;
    }
    ByteCounts counts;
    // Only a regular file's length is used; anything else gets the unknown total, which switches
    // the line to bytes and rate.
    const int64_t length = host::is_regular_file(opened.file) ? opened.file.length64() : -1;
    ProgressLine progress(err, !line.quiet && terminal::is_terminal(2), "counting",
                          length < 0 ? ProgressLine::kUnknownTotal : static_cast<uint64_t>(length));
    // The callback receives bytes counted so far; update itself limits how often the line is
    // actually drawn.
    const bool counted = count_file(opened.file, counts, [&progress](uint64_t done) { progress.update(done); });
    // The line is wiped before any error report or figures are written, so they do not land on top
    // of it.
    progress.finish();
    if (!counted) {
      // Figures of part of a file would pass for the whole file's.
      report(err) << "error reading " << quoted(name) << ": " << host::error_text(dos::last_error()) << '\n';
      status = kExitFailed;
      continue;
    }
    if (line.json) {
      print_stats_json(out, name, counts);
    } else {
      // Text reports are separated by a blank line, while JSON stays one object per line.
      if (!first) out << '\n';
      print_stats_text(out, name, counts);
    }
    // Cleared only after a file is printed, so files that failed do not cause a leading blank
    // line.
    first = false;
    // Each file's figures are out before the next file is opened and counted.
    out.flush();
  }
  return status;
}
