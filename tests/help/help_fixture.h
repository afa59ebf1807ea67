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
#include "state/config_record.h"
#include "help/help_index.h"
#include "state/help_location.h"
#include "platform/fixed_text.h"
#include "platform/headless_backend.h"
#include "platform/video_frame.h"
#include "support/headless.h"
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

// One screen as the program showed it while waiting for a key.
struct Shot {
  pc::VideoFrame frame;

  uint16_t cell(int row, int column) const { return frame.cells[static_cast<size_t>(row * 80 + column)]; }
  uint8_t attr(int row, int column) const { return static_cast<uint8_t>(cell(row, column) >> 8); }
  std::string text(int row, int column = 0, int length = 80) const {
    std::string out;
    for (int c = column; c < column + length && c < 80; ++c) out.push_back(static_cast<char>(cell(row, c) & 0xFF));
    return out;
  }
  // The text of the interior row of the full-screen viewer, trailing blanks cut.
  std::string line(int interior_row) const {
    std::string out = text(interior_row + 1, 1, 78);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
};

// Hands the program one key each time it waits, recording the screen first;
// a wait beyond the script fails the test (the backend throws).
class KeyScript {
 public:
  KeyScript(pc::HeadlessBackend& backend, std::vector<uint16_t> keys) : keys_(std::move(keys)) {
    backend.on_keys_exhausted([this, &backend] {
      if (next_ == keys_.size()) return false;
      shots_.push_back(Shot{backend.last_frame()});
      backend.push_key(keys_[next_++]);
      return true;
    });
  }
  const std::vector<Shot>& shots() const { return shots_; }
  bool finished() const { return next_ == keys_.size(); }

 private:
  std::vector<uint16_t> keys_;
  std::vector<Shot> shots_;
  size_t next_ = 0;
};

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

// Changes the current directory for one scope.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) {
    if (::getcwd(saved_, sizeof saved_) == nullptr) saved_[0] = '\0';
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~CurrentDirectory() {
    if (saved_[0] != '\0') (void)::chdir(saved_);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  char saved_[PATH_MAX];
};

}  // namespace helptest
