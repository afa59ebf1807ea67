// Retain and Load&Use against real files: what a save writes and with which
// permissions, that a failed save leaves the old file and no temporary one,
// and which files a load takes.
#include "config/config_dialogs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "config/config_file.h"
#include "config/config_screen_fixture.h"
#include "help/help_index.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/key_codes.h"
#include "platform/pc/pc.h"
#include "state/config_record.h"
#include "support/dos_dir.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::row_text;
using testsupport::screen_dump;

std::string image_of(const ConfigRecord& record) { return {reinterpret_cast<const char*>(&record), sizeof record}; }

// The image the defaults must produce, written out byte by byte.
std::string default_image(std::array<uint8_t, 6> colors) {
  std::string bytes(484, '\0');
  for (size_t k = 0; k < colors.size(); ++k) bytes[1 + k] = static_cast<char>(colors[k]);
  bytes[8] = 4;
  bytes[10] = 'Y';
  bytes[482] = 5;
  return bytes;
}

// Writes past a lowered file-size limit come back short, as on a full disk.
using FullDisk = testsupport::FileSizeLimit;

class ConfigDialogsTest : public configtest::ConfigScreenTest {
 protected:
  void SetUp() override {
    ConfigScreenTest::SetUp();
    saved_cwd_ = fs::current_path();
    fs::current_path(dir.path());
  }
  void TearDown() override {
    fs::current_path(saved_cwd_);
    ConfigScreenTest::TearDown();
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
    return names;
  }
  unsigned mode_of(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(::lstat((dir.path() / name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
  }

  // Runs a dialog, replacing the proposed name with `name` (nullptr: keep it),
  // and returns the lines of its window as they were at the wait for a key
  // after the failure report, or "" when it did not wait.
  std::string run(void (*dialog)(), const char* name) {
    std::vector<uint16_t> keys;
    if (name != nullptr) {
      keys.push_back(keycode::ctrl_home);
      for (const char* c = name; *c != '\0'; ++c) keys.push_back(static_cast<uint8_t>(*c));
    }
    keys.push_back(keycode::enter);
    std::string report;
    script(keys, {{[&] {
                     for (int row = 11; row <= 13; ++row) {
                       std::string line = row_text(row, 1, 78);
                       line.erase(line.find_last_not_of(' ') + 1);
                       report += line + "\n";
                     }
                   },
                   {'x'}}});
    dialog();
    return report;
  }

  testsupport::TempDir dir;
  fs::path saved_cwd_;
};

TEST_F(ConfigDialogsTest, RetainRightAfterStartWritesTheDefaultsOwnerOnly) {
  for (const bool color : {true, false}) {
    SCOPED_TRACE(color ? "color" : "monochrome");
    backend.set_color(color);
    pc::attach(backend);
    fs::remove(dir.path() / "CLKBX.CNF");
    config_defaults();
    config_load();  // no file: both copies hold the defaults

    const std::string report = run(config_save_dialog, nullptr);
    EXPECT_EQ(report, "") << "no failure report";
    EXPECT_EQ(dir.read("CLKBX.CNF"), default_image(color ? std::array<uint8_t, 6>{3, 0, 4, 1, 14, 3}
                                                         : std::array<uint8_t, 6>{15, 1, 7, 1, 8, 0}));
    EXPECT_EQ(mode_of("CLKBX.CNF"), 0600u);
    EXPECT_EQ(entries(), std::set<std::string>{"CLKBX.CNF"}) << "no temporary file stays";
  }
}

TEST_F(ConfigDialogsTest, RetainOverAConfigurationReplacesItOwnerOnlyAndMakesTheEditsLive) {
  dir.write("CLKBX.CNF", default_image({1, 2, 3, 4, 5, 6}));  // readable by all
  fs::permissions(dir.path() / "CLKBX.CNF", fs::perms(0644));
  work_config.main_bg = 6;
  std::strcpy(work_config.keys[0], "secret");

  EXPECT_EQ(run(config_save_dialog, nullptr), "");
  EXPECT_EQ(dir.read("CLKBX.CNF"), image_of(work_config));
  EXPECT_EQ(mode_of("CLKBX.CNF"), 0600u);
  EXPECT_EQ(image_of(live_config), image_of(work_config));
  EXPECT_EQ(entries(), std::set<std::string>{"CLKBX.CNF"});
}

// A name that reaches a file that is no configuration (a first try at
// `clkbx notes.txt` to encrypt it) is asked about: only Y replaces it; N and
// Esc leave as Esc at the name does, nothing written and nothing made live.
TEST_F(ConfigDialogsTest, RetainAsksBeforeReplacingAFileThatIsNoConfiguration) {
  std::string marked = default_image({1, 2, 3, 4, 5, 6});
  marked[0] = 1;
  const struct {
    const char* what;
    std::string old_file;
    uint16_t answer;
  } cases[] = {
      {"notes, N", "my notes\n", 'n'},
      {"notes, Esc", "my notes\n", keycode::esc},
      {"484 bytes not marked 0, N", marked, 'N'},
      {"an empty file, Esc", "", keycode::esc},
      {"notes, Y", "my notes\n", 'y'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_state();
    dir.write("NOTES.TXT", c.old_file);
    copy_text(config_file_name, "notes.txt");
    work_config.main_bg = 6;
    const ConfigRecord live_before = live_config;
    std::string question;
    script({keycode::enter}, {{[&] { question = screen_dump(); }, {c.answer}}});
    config_save_dialog();
    EXPECT_TRUE(all_steps_ran());
    EXPECT_NE(question.find("Not a Configuration File"), std::string::npos) << question;
    EXPECT_NE(question.find("NOTES.TXT"), std::string::npos) << question;
    EXPECT_NE(question.find("is not a configuration file.  Saving would replace everything in it"), std::string::npos)
        << question;
    EXPECT_NE(question.find("OK to replace it (Y/N)?"), std::string::npos) << question;
    if (c.answer == 'y') {
      EXPECT_EQ(dir.read("NOTES.TXT"), image_of(work_config));
      EXPECT_EQ(image_of(live_config), image_of(work_config));
    } else {
      EXPECT_EQ(dir.read("NOTES.TXT"), c.old_file);
      EXPECT_EQ(image_of(live_config), image_of(live_before));
    }
    EXPECT_EQ(entries(), std::set<std::string>{"NOTES.TXT"});
    fs::remove(dir.path() / "NOTES.TXT");
  }
}

TEST_F(ConfigDialogsTest, RetainThroughASymbolicLinkSavesTheFileItNamesAndKeepsTheLink) {
  // The settings kept in another folder, the name here a link to them.
  fs::create_directory(dir.path() / "shared");
  dir.write("shared/settings", default_image({6, 5, 4, 3, 2, 1}));
  fs::create_symlink("shared/settings", dir.path() / "CLKBX.CNF");
  work_config.main_bg = 5;

  EXPECT_EQ(run(config_save_dialog, nullptr), "");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "CLKBX.CNF"));
  EXPECT_EQ(dir.read("shared/settings"), image_of(work_config));
  EXPECT_EQ(mode_of("shared/settings"), 0600u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "shared"), {}), 1) << "no temporary file stays";
}

TEST_F(ConfigDialogsTest, RetainIsNotBlockedByNamesPlantedWhereATemporaryCouldBeGuessed) {
  // Names made from the process id, as a temporary's name could once be
  // foretold, taken in advance by links to a file that must stay untouched.
  dir.write("VICTIM", "keep");
  for (unsigned attempt = 0; attempt < 8; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "CK%06X", (static_cast<unsigned>(::getpid()) + attempt * 0x9E3779u) & 0xFFFFFFu);
    fs::create_symlink("VICTIM", dir.path() / name);
  }
  EXPECT_EQ(run(config_save_dialog, nullptr), "");
  EXPECT_EQ(dir.read("CLKBX.CNF"), image_of(work_config));
  EXPECT_EQ(dir.read("VICTIM"), "keep");
  EXPECT_EQ(entries().size(), 10u) << "no temporary file stays";
}

TEST_F(ConfigDialogsTest, NameTypedInLowerCaseIsUsedAndProposedInUpperCase) {
  work_config.main_text = 2;
  EXPECT_EQ(run(config_save_dialog, "mine.cnf"), "");
  EXPECT_STREQ(config_file_name, "MINE.CNF");
  EXPECT_EQ(entries(), std::set<std::string>{"mine.cnf"});  // the file gets the name as typed

  // Load&Use proposes it; Enter takes it as it is.
  work_config.main_text = 9;
  EXPECT_EQ(run(config_load_dialog, nullptr), "");
  EXPECT_EQ(work_config.main_text, 2);

  // Esc at the prompt writes nothing but still upper-cases the name.
  script({keycode::ctrl_home, 'o', 't', 'h', 'e', 'r', keycode::esc});
  config_save_dialog();
  EXPECT_STREQ(config_file_name, "MINE.CNF");
  script({'x', keycode::esc});
  copy_text(config_file_name, "lower.cnf");
  config_save_dialog();
  EXPECT_STREQ(config_file_name, "LOWER.CNF");
  EXPECT_EQ(entries(), std::set<std::string>{"mine.cnf"});
}

// Every failed save: the three-line report after a beep, both copies as they
// were, the old configuration file intact, and nothing else in the directory.
TEST_F(ConfigDialogsTest, FailedSaveLeavesTheOldFileAndNoTemporaryOne) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void()> arrange;
    rlim_t disk_room;  // 0: no limit
    std::function<void()> verify;
  };
  const Case cases[] = {
      {"an empty name", "", nullptr, 0, nullptr},
      {"a directory", "SUB", [&] { fs::create_directory(dir.path() / "SUB"); }, 0,
       [&] { EXPECT_TRUE(fs::is_empty(dir.path() / "SUB")); }},
      {"a fifo", "PIPE", [&] { ASSERT_EQ(::mkfifo((dir.path() / "PIPE").c_str(), 0600), 0); }, 0,
       [&] { EXPECT_TRUE(fs::is_fifo(dir.path() / "PIPE")); }},
      {"a full disk", "CLKBX.CNF", nullptr, 100, nullptr},
      {"a full disk before the first byte", "CLKBX.CNF", nullptr, 1, nullptr},
      {"a directory that does not exist", "NOWHERE\\CLKBX.CNF", nullptr, 0, nullptr},
      {"a read-only file", "RO.CNF",
       [&] {
         dir.write("RO.CNF", default_image({7, 7, 7, 7, 7, 7}));
         fs::permissions(dir.path() / "RO.CNF", fs::perms(0444));
       },
       0,
       [&] {
         EXPECT_EQ(dir.read("RO.CNF"), default_image({7, 7, 7, 7, 7, 7}));
       }},
  };
  const std::string old_file = default_image({1, 2, 3, 4, 5, 6});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_state();
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    dir.write("CLKBX.CNF", old_file);
    if (c.arrange) c.arrange();
    const std::set<std::string> before = entries();
    work_config.main_bg = 7;
    const ConfigRecord work_before = work_config;
    const ConfigRecord live_before = live_config;
    const int beeps_before = beeps();

    std::string report;
    if (c.disk_room != 0) {
      const FullDisk full(c.disk_room);
      report = run(config_save_dialog, c.name);
    } else {
      report = run(config_save_dialog, c.name);
    }

    const std::string name = c.name;
    EXPECT_EQ(report, "  Disk error!  Couldn't save " + name +
                          "!\n"
                          "  Are you out of disk space?  Do you have a write protect on the diskette?\n"
                          "  Correct the problem and try to save again!  Press any key to continue.\n")
        << screen_dump();
    EXPECT_EQ(beeps() - beeps_before, 1);
    EXPECT_EQ(dir.read("CLKBX.CNF"), old_file);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(image_of(work_config), image_of(work_before));
    EXPECT_EQ(image_of(live_config), image_of(live_before));
    if (c.verify) c.verify();
  }
}

TEST_F(ConfigDialogsTest, LoadTakesOnlyValidFiles) {
  std::string valid = default_image({2, 3, 5, 6, 9, 10});
  std::strcpy(&valid[72], "stored");
  std::string marked = valid;
  marked[0] = 1;
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;  // written to the name unless empty
    bool taken;
    bool work_reset;  // an invalid file drops unretained edits
  };
  const Case cases[] = {
      {"a valid file", "GOOD.CNF", valid, true, false},
      {"a short file", "SHORT.CNF", valid.substr(0, 483), false, true},
      {"a long file", "LONG.CNF", valid + '\0', false, true},
      {"a wrongly marked file", "MARKED.CNF", marked, false, true},
      {"a missing file", "MISSING.CNF", "", false, false},
      {"a directory", "SUB", "", false, false},
  };
  fs::create_directory(dir.path() / "SUB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_state();
    if (!c.bytes.empty()) dir.write(c.name, c.bytes);
    work_config.main_text = 1;  // an edit not yet retained
    const ConfigRecord live_before = live_config;
    ConfigRecord edited = work_config;

    const std::string report = run(config_load_dialog, c.name);
    if (c.taken) {
      EXPECT_EQ(report, "");
      EXPECT_EQ(image_of(live_config), valid);
      EXPECT_EQ(image_of(work_config), valid);
      continue;
    }
    const std::string name = c.name;
    EXPECT_EQ(report, "  Configuration file? " + name +
                          "\n"
                          "  Disk error or bad config file!  Couldn't read " +
                          name +
                          "!\n"
                          "  Correct the problem and try again!  Press any key to continue.\n")
        << screen_dump();
    EXPECT_EQ(image_of(live_config), image_of(live_before));
    EXPECT_EQ(image_of(work_config), c.work_reset ? image_of(live_before) : image_of(edited));
  }
}

TEST_F(ConfigDialogsTest, HelpFollowsTheHelpPathOfALoadedFile) {
  std::string index(300, '\xFF');
  const char record[6] = {20, 0, 7, 0, 0, 0};
  index.replace(0, 6, record, 6);
  dir.write("help/CLKBXHlp.INX", index);
  dir.write("help/CLKBXMan.INX", index);
  std::string image = default_image({3, 0, 4, 1, 14, 3});
  std::strcpy(&image[11], "HELP");
  dir.write("PATHS.CNF", image);

  EXPECT_EQ(run(config_load_dialog, "PATHS.CNF"), "");
  EXPECT_STREQ(live_config.help_path, "HELP");
  EXPECT_NE(find_index_entry(help_index, 20), nullptr);
  EXPECT_NE(find_index_entry(manual_index, 20), nullptr);
}

}  // namespace
