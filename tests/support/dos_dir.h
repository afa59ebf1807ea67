#pragma once
// A scratch directory under /tmp whose own name is a valid 8.3 name, so its
// DOS path is known in advance (C:\TMP\CKxxxxxx) whatever else /tmp holds.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace dostest {

class DosDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/CKXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    dos_root_ = "C:\\TMP\\" + upper(root_.filename().string());
    saved_cwd_ = std::filesystem::current_path();
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::current_path(saved_cwd_, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string upper(std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
  }

  // The host path of a name below the scratch directory.
  std::filesystem::path host(const std::string& relative = "") const {
    return relative.empty() ? root_ : root_ / relative;
  }
  // The DOS path of a DOS-side name below the scratch directory.
  std::string dos(const std::string& relative = "") const {
    return relative.empty() ? dos_root_ : dos_root_ + "\\" + relative;
  }

  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(host(relative).parent_path());
    std::ofstream out(host(relative), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string read(const std::string& relative) const {
    std::ifstream in(host(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void make_dir(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }
  void enter(const std::string& relative = "") const { std::filesystem::current_path(host(relative)); }

  std::filesystem::path root_;
  std::string dos_root_;
  std::filesystem::path saved_cwd_;
};

}  // namespace dostest
