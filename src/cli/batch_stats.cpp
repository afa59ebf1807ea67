/*
 * Prints byte statistics for each file named on the command line, either as an aligned text report
 * or as one JSON object per line. run_stats opens each file, fills a ByteCounts through count_file
 * and passes it to one of the two printers. Each printer derives its figures and block sums from
 * those counts with byte_figures and histogram_blocks, so both formats show the same numbers. A
 * file that cannot be opened or read is reported on err and sets the failing status, and the
 * remaining files are still processed.
 */
#include "cli/batch_stats.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/batch_commands.h"
#include "platform/host/host_files.h"

namespace {

using ull = unsigned long long;

// "156" or "156.5": the median is a whole count or one half above it.
std::string median_number(const ByteFigures& figures) {
  // The text report writes the same half as " 1/2"; JSON needs a plain number instead.
  return std::to_string(figures.median) + (figures.median_half ? ".5" : "");
}

// A JSON string. Valid UTF-8 goes through as it is; a byte that is not part
// of it (a file name may hold any byte) is written as the character of the
// same number, so the output is always valid JSON.
std::string json_string(const char* text) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  // Walks byte by byte up to the terminating NUL. i advances by one for a single byte, or by the
  // whole sequence length once a multi-byte sequence is accepted.
  for (std::size_t i = 0; bytes[i] != 0;) {
    const unsigned char c = bytes[i];
    char escaped[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the sequence length: 0xC2-0xDF means two bytes, 0xE0-0xEF three and
    // 0xF0-0xF4 four. 0x80-0xC1 gives 0 and is escaped. Bytes 0xF5 and above land in the
    // three-byte branch, which the next line undoes.
    std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (c > 0xF4) length = 0;
    bool valid = length > 0;
    for (std::size_t k = 1; valid && k < length; ++k) valid = (bytes[i + k] & 0xC0) == 0x80;
    if (valid) {
      out.append(reinterpret_cast<const char*>(bytes + i), length);
      i += length;
    } else {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    }
  }
  return out + "\"";
}

}  // namespace

void print_stats_text(std::ostream& out, const char* name, const ByteCounts& counts) {
  const ByteFigures figures = byte_figures(counts);
  const HistogramBlocks blocks = histogram_blocks(counts);
  char line[160];
  out << "file: " << name << '\n';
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
  // The width is the digit count of the largest count, e.g. 5 for 12345. Both the hex column
  // headers and every count use it.
  for (const uint64_t count : counts.counts) width = std::max(width, static_cast<int>(std::to_string(count).size()));
  out << "counts:\n   ";
  for (int column = 0; column < 16; ++column) {
    std::snprintf(line, sizeof line, " %*X", width, column);
    out << line;
  }
  for (int v = 0; v < kByteValues; ++v) {
    if (v % 16 == 0) {
      std::snprintf(line, sizeof line, "\n%X0 ", v / 16);
      out << line;
    }
    std::snprintf(line, sizeof line, " %*llu", width, static_cast<ull>(counts.counts[static_cast<std::size_t>(v)]));
    out << line;
  }
  out << "\nblock sums:\n";
  for (int j = 0; j < kHistogramBlocks; ++j) {
    std::snprintf(line, sizeof line, "%3d to %3d = %llu\n", j * kValuesPerBlock, j * kValuesPerBlock + kValuesPerBlock - 1,
                  static_cast<ull>(blocks.sums[static_cast<std::size_t>(j)]));
    out << line;
  }
}

void print_stats_json(std::ostream& out, const char* name, const ByteCounts& counts) {
  const ByteFigures figures = byte_figures(counts);
  const HistogramBlocks blocks = histogram_blocks(counts);
  out << "{\"file\": " << json_string(name) << ", \"characters\": " << counts.total
      << ", \"mode\": " << static_cast<unsigned>(figures.mode) << ", \"median\": " << median_number(figures)
      << ", \"mean\": " << figures.mean << ", \"std_dev\": " << figures.std_dev << ", \"range\": " << figures.range
      << ", \"min\": " << figures.min_count << ", \"max\": " << figures.max_count << ", \"counts\": [";
  for (int v = 0; v < kByteValues; ++v) out << (v == 0 ? "" : ", ") << counts.counts[static_cast<std::size_t>(v)];
  out << "], \"block_sums\": [";
  for (int j = 0; j < kHistogramBlocks; ++j) out << (j == 0 ? "" : ", ") << blocks.sums[static_cast<std::size_t>(j)];
  out << "]}\n";
}

int run_stats(const CommandLine& line, std::ostream& out, std::ostream& err) {
  int status = kExitDone;
  bool first = true;
  for (const char* name : line.files) {
    host::Opened opened = host::open_for_reading(name);
    if (!opened.file) {
      err << "clkbx: cannot open '" << name << "': " << host::problem_text(opened.problem) << '\n';
      status = kExitFailed;
      continue;
    }
    ByteCounts counts;
    if (!count_file(opened.file, counts)) {
      // Figures of part of a file would pass for the whole file's.
      err << "clkbx: error reading '" << name << "': " << host::error_text(dos::last_error()) << '\n';
      status = kExitFailed;
      continue;
    }
    if (line.json) {
      print_stats_json(out, name, counts);
    } else {
      // A blank line separates text reports. first is cleared only after a report is printed, so a
      // failed file adds no separator.
      if (!first) out << '\n';
      print_stats_text(out, name, counts);
    }
    first = false;
    out.flush();
  }
  return status;
}
