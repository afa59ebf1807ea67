#pragma once
// Shared by the help tests: help and manual files written into a temporary
// directory that live_config names, and a key script that records the
// screen each time the program waits for a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "help/help_index.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/headless_backend.h"
#include "platform/pc/video_frame.h"
#include "state/config_record.h"
#include "state/help_location.h"
#include "support/headless.h"
#include "support/key_script.h"
#include "support/screen_snapshot.h"
#include "support/temp_dir.h"

namespace helptest {

struct Page {
  int16_t id;
  std::string text;  // without the closing '#'
};

// A 300-byte index of the records given, the rest padded with id -1.
inline std::string index_bytes(const std::vector<std::pair<int16_t, uint32_t>>& records) {
  std::string bytes;
  for (auto [id, offset] : records) {
    const auto raw_id = static_cast<uint16_t>(id);
    bytes.push_back(static_cast<char>(raw_id & 0xFF));
    bytes.push_back(static_cast<char>(raw_id >> 8));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(offset >> shift & 0xFF));
  }
  if (bytes.size() < 300) bytes.append(300 - bytes.size(), '\xFF');
  return bytes;
}

// The text file of the pages, each ended by '#' and a line feed, and the
// index pointing at them.
inline std::pair<std::string, std::string> book_files(const std::vector<Page>& pages) {
  std::string text;
  std::vector<std::pair<int16_t, uint32_t>> records;
  for (const Page& page : pages) {
    records.emplace_back(page.id, static_cast<uint32_t>(text.size()));
    text += page.text + "#\n";
  }
  return {index_bytes(records), text};
}

using testsupport::KeyScript;
using testsupport::Shot;

// The color defaults, help_path naming a fresh directory, and empty
// location lists and indexes.
class HelpTest : public testsupport::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    config_defaults();
    set_help_path(dir.path().string());
    help_location = HelpLocation{};
    manual_locations = HelpLocation{};
    help_index = HelpIndex{};
    manual_index = HelpIndex{};
  }

  void set_help_path(const std::string& path) {
    ASSERT_LE(path.size(), 60u);
    std::memset(live_config.help_path, 0, sizeof live_config.help_path);
    copy_text(live_config.help_path, path.c_str());
  }

  // Writes CLKBXHlp.* (or CLKBXMan.*) and loads the index.
  void write_help(const std::vector<Page>& pages, const std::string& folder = "") {
    auto [index, text] = book_files(pages);
    dir.write(folder + "CLKBXHlp.INX", index);
    dir.write(folder + "CLKBXHlp.TXT", text);
    load_help_index();
  }
  void write_manual(const std::vector<Page>& pages) {
    auto [index, text] = book_files(pages);
    dir.write("CLKBXMan.INX", index);
    dir.write("CLKBXMan.TXT", text);
    load_manual_index();
  }

  testsupport::TempDir dir;
};

using testsupport::CurrentDirectory;

}  // namespace helptest
