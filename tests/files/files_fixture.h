#pragma once
// Screen tests of the listing and the wipe on real files: the input screens'
// colors and beeps, plus a scratch directory under /tmp whose DOS path is
// known (C:\TMP\CKxxxxxx), with files of chosen sizes and dates.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "files/dir_table.h"
#include "platform/fixed_text.h"
#include "state/file_texts.h"
#include "support/headless.h"
#include "ui/ui_fixture.h"

namespace filestest {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/CKXXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    std::string name = root_.filename().string();
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    dos_root_ = "C:\\TMP\\" + name;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !root_.empty(); }
  std::filesystem::path host(const std::string& name = "") const { return name.empty() ? root_ : root_ / name; }
  std::string dos(const std::string& name = "") const { return name.empty() ? dos_root_ : dos_root_ + "\\" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(host(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(host(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const {
    struct stat st {};
    return ::lstat(host(name).c_str(), &st) == 0;
  }
  // Sets the last write to noon of a local date.
  void set_date(const std::string& name, int year, int month, int day) const {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, host(name).c_str(), times, 0), 0) << name;
  }

 private:
  std::filesystem::path root_;
  std::string dos_root_;
};

class FilesTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(dir.ok());
    copy_text(work_dir, dir.dos().c_str());
  }

  // Runs the steps one by one each time the program waits with no key left:
  // `look` first, then the step's keys.
  using Step = std::pair<std::function<void()>, std::vector<uint16_t>>;
  void script(std::vector<Step> steps) {
    steps_ = std::move(steps);
    next_ = 0;
    backend.on_keys_exhausted([this] {
      if (next_ == steps_.size()) return false;
      auto& [look, keys] = steps_[next_++];
      if (look) look();
      for (uint16_t key : keys) backend.push_key(key);
      return true;
    });
  }
  bool script_done() const { return next_ == steps_.size(); }

  // A table filled by hand: entry i named after `names[i]`.
  static void fill_table(int count) {
    dir_table.count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
      DirEntry& e = dir_table.entries[i];
      std::snprintf(e.name, sizeof e.name, "F%03d.TXT", i % 1000);
      copy_text(e.date_text, "01/02/03");
      e.size_k = static_cast<uint32_t>(i);
    }
  }

  ScratchDir dir;

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};

}  // namespace filestest
