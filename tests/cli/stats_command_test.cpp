// --stats and the FileStat screen on the same files: every figure and count
// the command line prints is the one the screen shows (the screen's table
// divided by its scale), and the JSON object carries the same numbers.
#include "cli/stats_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "stats/file_stats.h"
#include "support/key_script.h"
#include "support/temp_dir.h"
#include "ui/ui_fixture.h"

namespace {

using testsupport::Shot;

// The lines of the plain text, by their label ("mode", "median", ...), and
// the 256 counts of its table.
struct PrintedStats {
  std::map<std::string, std::string> fields;
  std::vector<unsigned long long> counts;
  std::vector<unsigned long long> block_sums;
};

PrintedStats parse_printed(const std::string& text) {
  PrintedStats printed;
  std::istringstream in(text);
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    if (line == "counts:") {
      std::getline(in, line);  // the column heading
      in_table = true;
      continue;
    }
    if (line == "block sums:") {
      in_table = false;
      continue;
    }
    if (in_table) {
      std::istringstream row(line.substr(3));
      unsigned long long count = 0;
      while (row >> count) printed.counts.push_back(count);
    } else if (const auto equals = line.find(" = ");
               line.find(" to ") != std::string::npos && equals != std::string::npos) {
      printed.block_sums.push_back(std::stoull(line.substr(equals + 3)));
    } else if (const auto colon = line.find(": "); colon != std::string::npos) {
      printed.fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
  }
  return printed;
}

// Bytes with counts of every size: value v occurs (v * 7) % 61 times, and
// `repeat` copies of that.
std::string sample(int repeat) {
  std::string bytes;
  for (int r = 0; r < repeat; ++r)
    for (int v = 0; v < 256; ++v) bytes.append(static_cast<std::size_t>(v * 7 % 61), static_cast<char>(v));
  return bytes;
}

class StatsCommandTest : public uitest::UiTest {
 protected:
  testsupport::TempDir dir;
};

TEST_F(StatsCommandTest, PrintedFiguresAreTheScreens) {
  // Scale 1 (all counts under 10000), then a file whose table the screen
  // shows scaled down.
  for (const int repeat : {3, 200}) {
    SCOPED_TRACE(repeat);
    const auto path = dir.write("DATA.BIN", sample(repeat) + std::string(1, '\x01'));
    testsupport::CurrentDirectory here(dir.path());

    ByteCounts counts;
    dos::File file = dos::File::open("DATA.BIN", dos::Access::read);
    ASSERT_TRUE(count_file(file, counts));
    std::ostringstream text;
    print_stats_text(text, "DATA.BIN", counts);
    const PrintedStats printed = parse_printed(text.str());
    ASSERT_EQ(printed.counts.size(), 256u);
    ASSERT_EQ(printed.block_sums.size(), 16u);

    testsupport::KeyScript script(backend, {'x', 'x'});
    file_stats("DATA.BIN");
    ASSERT_EQ(script.shots().size(), 2u);
    const Shot& table = script.shots()[0];
    const Shot& histogram = script.shots()[1];
    // The screen's own scale, from its title.
    const std::string title = table.text(0);
    ASSERT_NE(title.find("Scale x"), std::string::npos);
    const unsigned long long scale = std::stoull(title.substr(title.find("Scale x") + 7));
    EXPECT_EQ(scale, repeat == 3 ? 1u : 100u);

    for (int r = 0; r < 16; ++r) {
      char expected[128];
      int at = std::snprintf(expected, sizeof expected, "   %c0", "0123456789ABCDEF"[r]);
      for (int c = 0; c < 16; ++c)
        at += std::snprintf(expected + at, sizeof expected - static_cast<std::size_t>(at), "%4llu",
                            printed.counts[static_cast<std::size_t>(r * 16 + c)] / scale);
      EXPECT_EQ(table.line(3 + r), expected) << r;
    }
    const auto& f = printed.fields;
    EXPECT_EQ(table.line(19), "   " + f.at("characters") + " characters in:  DATA.BIN");
    // "mode: 193 (C1 hex)" on the screen is "File mode = 193  (C1 hex)"; the
    // screen writes the median's half after the mean.
    const std::string mode = f.at("mode");
    const std::string median = f.at("median");
    const bool half = median.ends_with(" 1/2");
    EXPECT_EQ(table.line(20), "   File mode = " + mode.substr(0, mode.find(' ')) + "  " +
                                  mode.substr(mode.find(' ') + 1) +
                                  "     File median = " + median.substr(0, median.find(' ')) +
                                  "     File mean = " + f.at("mean") + (half ? " 1/2" : ""));
    const std::string range = f.at("range");  // "N [ min = a  max = b ]"
    EXPECT_EQ(table.line(21),
              "   File std dev = " + f.at("std dev") + "     File range = " + range.substr(0, range.find(' ')) +
                  "  [ min = " +
                  range.substr(range.find("min = ") + 6, range.find("  max") - range.find("min = ") - 6) + "   max = " +
                  range.substr(range.find("max = ") + 6, range.find(" ]") - range.find("max = ") - 6) + " ]");
    for (int j = 0; j < 16; ++j) {
      char sum[24];
      std::snprintf(sum, sizeof sum, "= %5llu", printed.block_sums[static_cast<std::size_t>(j)]);
      EXPECT_NE(histogram.line(5 + j).find(sum), std::string::npos) << histogram.line(5 + j);
    }
  }
}

TEST_F(StatsCommandTest, JsonCarriesTheSameNumbers) {
  ByteCounts counts;
  count_bytes(counts, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("AAB\n"), 4));
  std::ostringstream json;
  print_stats_json(json, "we\"ird\\\n\xC3\xA9\xFF.bin", counts);
  const ByteFigures figures = byte_figures(counts);
  std::string expected =
      "{\"file\": \"we\\\"ird\\\\\\n\xC3\xA9\\ufffd.bin\", "
      "\"file_bytes\": \"7765226972645c0ac3a9ff2e62696e\", \"characters\": 4, \"mode\": 65, "
      "\"median\": 0, \"mean\": 51, \"std_dev\": " +
      std::to_string(figures.std_dev) + ", \"range\": 3, \"min\": 0, \"max\": 2, \"counts\": [";
  for (int v = 0; v < 256; ++v)
    expected += std::string(v == 0 ? "" : ", ") + (v == 65 ? "2" : v == 66 || v == 10 ? "1" : "0");
  expected += "], \"block_sums\": [1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]}\n";
  EXPECT_EQ(json.str(), expected);
}

// A name that is UTF-8 is written as it is, escaped where JSON or a
// terminal needs it; any other gets U+FFFD for each decoding error (one for
// a character cut short, one for each byte that starts none) and its bytes
// in hex.
TEST_F(StatsCommandTest, JsonNamesOfEveryKind) {
  const struct {
    const char* name;
    const char* written;  // what stands between {"file": and "characters"
  } cases[] = {
      {"plain.txt", "\"plain.txt\", "},
      {"\xC5\xBElu\xC5\xA5", "\"\xC5\xBElu\xC5\xA5\", "},
      {"x\x1B]0;t\a", "\"x\\u001b]0;t\\u0007\", "},
      {"c1\xC2\x9B"
       "2J",
       "\"c1\\u009b2J\", "},                                                        // CSI as a UTF-8 character
      {"rtl\xE2\x80\xAE", "\"rtl\\u202e\", "},                                      // a direction override
      {"\xC0\xAF", "\"\\ufffd\\ufffd\", \"file_bytes\": \"c0af\", "},               // an overlong '/'
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\", \"file_bytes\": \"eda080\", "},  // a surrogate
      {"\xF4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\", \"file_bytes\": \"f4908080\", "},  // above U+10FFFF
      {"cut\xE2\x82", "\"cut\\ufffd\", \"file_bytes\": \"637574e282\", "},  // one error for the cut character
      {"\xE2\x82(\xFF", "\"\\ufffd(\\ufffd\", \"file_bytes\": \"e28228ff\", "},
  };
  ByteCounts counts;
  for (const auto& c : cases) {
    std::ostringstream json;
    print_stats_json(json, c.name, counts);
    const std::string text = json.str();
    const std::string start = "{\"file\": ";
    ASSERT_EQ(text.substr(0, start.size()), start);
    EXPECT_EQ(text.substr(start.size(), text.find("\"characters\"") - start.size()), c.written) << c.name;
  }
}

}  // namespace
