/*
 * Gives each test a fresh mkdtemp directory that the destructor deletes with everything in it. It
 * also writes and reads files below that directory and changes the working directory for one
 * scope.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::string pattern = "/tmp/clkbx-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
  auto full = path_ / name;
  // Parent folders are made first, so a name like "help/0020-x.txt" can be written.
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path) : saved_(std::filesystem::current_path()) {
  std::error_code failed;
  std::filesystem::current_path(path, failed);
  // A failure is reported, not thrown, so the object still exists and its destructor returns to
  // saved_.
  EXPECT_FALSE(failed) << "cannot enter " << path << ": " << failed.message();
}

CurrentDirectory::~CurrentDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

}  // namespace testsupport
