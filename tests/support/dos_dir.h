#pragma once
// A scratch directory under /tmp whose own name is a valid 8.3 name, so its
// DOS path is known in advance (C:\TMP\CKxxxxxx) whatever else /tmp holds;
// files written into it, read back, dated; the current directory moved into
// it for one test; and a lowered file-size limit that makes writes come back
// short as on a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class DosScratchDir {
 public:
  DosScratchDir();
  // Removes everything below it (whatever permissions a test left) and puts
  // the current directory back when enter() moved it.
  ~DosScratchDir();
  DosScratchDir(const DosScratchDir&) = delete;
  DosScratchDir& operator=(const DosScratchDir&) = delete;

  bool ok() const { return !root_.empty(); }
  // The host path and the DOS path of a name below the directory.
  std::filesystem::path host(const std::string& relative = "") const {
    return relative.empty() ? root_ : root_ / relative;
  }
  std::string dos(const std::string& relative = "") const {
    return relative.empty() ? dos_root_ : dos_root_ + "\\" + relative;
  }

  // Writes a file, making the folders on its way.
  void write(const std::string& relative, const std::string& bytes) const;
  void write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
  std::string read(const std::string& relative) const;
  std::vector<uint8_t> read_bytes(const std::string& relative) const;
  // Whether an entry of that name is there (a dangling link counts).
  bool exists(const std::string& relative) const;
  void make_dir(const std::string& relative) const;
  // Sets the last write to noon of a local date.
  void set_date(const std::string& relative, int year, int month, int day) const;
  // Makes a folder below the directory (or the directory itself) the current one.
  void enter(const std::string& relative = "");

  static std::string upper(std::string text);

 protected:
  std::filesystem::path root_;
  std::string dos_root_;

 private:
  std::optional<std::filesystem::path> saved_cwd_;
};

// Lowers the file-size limit of this process for one scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace testsupport

namespace dostest {

// The scratch directory as a test fixture of its own.
class DosDir : public ::testing::Test, public testsupport::DosScratchDir {
 protected:
  void SetUp() override { ASSERT_TRUE(ok()) << "no scratch directory under /tmp"; }
};

// Everything a DOS handle reads until the end of the file.
std::string read_all(int handle);

}  // namespace dostest
