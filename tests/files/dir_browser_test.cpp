// The directory listing: how the bar moves over lists of every length, what
// the screen shows, and the sort, wipe, pick and leave keys.
#include "files/dir_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "files/dir_table.h"
#include "files/files_fixture.h"
#include "platform/pc/fixed_text.h"
#include "platform/pc/pc.h"
#include "state/file_texts.h"
#include "support/headless.h"

namespace {

using testsupport::attr_at;
using testsupport::char_at;
using testsupport::row_text;

// Short names for the movement keys, used by both case tables and by the browse() calls below.
constexpr uint16_t kUp = keycode::up, kDown = keycode::down, kPgUp = keycode::pgup, kPgDn = keycode::pgdn,
                   kHome = keycode::home, kEnd = keycode::end, kCHome = keycode::ctrl_home, kCEnd = keycode::ctrl_end;

// One movement check. Starting from `start` on a list of `count` entries, each key in `keys` must
// be taken by move_in_list and leave the position at `end`. `top` is the first entry shown and
// `row` is the bar's place among the 15 list rows, so the bar is on entry top + row.
struct MoveCase {
  const char* what;
  int count;
  ListPosition start;
  std::vector<uint16_t> keys;
  ListPosition end;
};

TEST(ListMovement, FollowsTheKeyTableOnShortAndLongLists) {
  // Thirteen Downs reach row 13, fourteen force the first scroll, and forty reach the end of the
  // 20- and 30-entry lists.
  const std::vector<uint16_t> down13(13, kDown), down14(14, kDown), down40(40, kDown);
  // PgDn and PgUp move `top` by 15 and keep the row, but never go past the last entry (30 entries
  // from {0,5}: {15,5}, then {24,5}, as 24 + 5 = 29). Down on row 13 scrolls by one entry. Down on
  // row 14, reached by End or Ctrl+End, only scrolls the bar back to row 13 on the same entry (100
  // entries: Ctrl+End gives {85,14}, then Down gives {86,13}, both entry 99).
  const MoveCase cases[] = {
      // One entry: nothing moves.
      {"1: every key", 1, {0, 0}, {kDown, kUp, kPgDn, kPgUp, kEnd, kHome, kCEnd, kCHome}, {0, 0}},
      {"1: Down", 1, {0, 0}, {kDown}, {0, 0}},
      {"1: Ctrl+End", 1, {0, 0}, {kCEnd}, {0, 0}},
      // Twenty: one page and five.
      {"20: PgDn", 20, {0, 0}, {kPgDn}, {15, 0}},
      {"20: PgDn twice", 20, {0, 0}, {kPgDn, kPgDn}, {15, 0}},
      {"20: PgUp at the top", 20, {0, 3}, {kPgUp}, {0, 3}},
      {"20: PgUp from the end", 20, {15, 4}, {kPgUp}, {0, 4}},
      {"20: End", 20, {0, 2}, {kEnd}, {0, 14}},
      {"20: End on the last page", 20, {15, 0}, {kEnd}, {15, 4}},
      {"20: Ctrl+End", 20, {0, 0}, {kCEnd}, {5, 14}},
      {"20: Down to the end", 20, {0, 0}, down40, {6, 13}},
      // Thirty: the cases of scrolling at row 13.
      {"30: Down 13 times", 30, {0, 0}, down13, {0, 13}},
      {"30: Down 14 times", 30, {0, 0}, down14, {1, 13}},
      {"30: Down to the end", 30, {0, 0}, down40, {16, 13}},
      {"30: PgDn from row 5", 30, {0, 5}, {kPgDn}, {15, 5}},
      {"30: PgDn twice", 30, {0, 5}, {kPgDn, kPgDn}, {24, 5}},
      {"30: PgDn three times", 30, {0, 5}, {kPgDn, kPgDn, kPgDn}, {24, 5}},
      {"30: Up scrolls from row 1", 30, {5, 1}, {kUp}, {4, 1}},
      {"30: Up at the top", 30, {0, 1}, {kUp, kUp, kUp}, {0, 0}},
      {"30: Home", 30, {7, 9}, {kHome}, {7, 0}},
      {"30: Ctrl+Home", 30, {7, 9}, {kCHome}, {0, 0}},
      // A hundred.
      {"100: End then Down", 100, {0, 0}, {kEnd, kDown}, {1, 13}},
      {"100: Ctrl+End", 100, {0, 0}, {kCEnd}, {85, 14}},
      {"100: Ctrl+End then Down", 100, {0, 0}, {kCEnd, kDown}, {86, 13}},
      {"100: PgUp from the end", 100, {85, 14}, {kPgUp, kPgUp}, {55, 14}},
      {"100: PgDn at the end", 100, {85, 14}, {kPgDn}, {85, 14}},
  };
  for (const MoveCase& c : cases) {
    ListPosition at = c.start;
    // Each key must report a move, even one that changes nothing, such as Down on a one-entry
    // list.
    for (uint16_t key : c.keys) EXPECT_TRUE(move_in_list(at, key, c.count)) << c.what;
    EXPECT_EQ(at.top, c.end.top) << c.what;
    EXPECT_EQ(at.row, c.end.row) << c.what;
    // Whatever the keys, the bar never lands past the last entry: on 20 entries the furthest it
    // gets is 6 + 13 = 19.
    EXPECT_LE(at.top + at.row, c.count - 1) << c.what;
  }
  // Keys outside the movement set, here a letter and Enter, return false.
  ListPosition at;
  EXPECT_FALSE(move_in_list(at, 'X', 30));
  EXPECT_FALSE(move_in_list(at, keycode::enter, 30));
}

// Adds line readers, builders for expected lines, and browse() to the files fixture.
class BrowserTest : public filestest::FilesTest {
 protected:
  // The list line of a screen row (list rows are screen rows 5 to 19).
  static std::string line(int list_row) { return row_text(5 + list_row, 1, 34); }
  // The 34 cells of an unselected line: 2 spaces, the name left-aligned in 12, 2 spaces, the date
  // right-aligned in 8, 2 spaces, the 6-wide size and 2 spaces (2+12+2+8+2+6+2 = 34).
  static std::string plain(const char* name, const char* date = "01/02/03", const char* size = "    0K") {
    char out[40];
    std::snprintf(out, sizeof out, "  %-12s  %8s  %s  ", name, date, size);
    return out;
  }
  // The same layout with the bar's marker characters 0x10 and 0x11 in place of the inner spaces
  // next to the name and the size.
  static std::string barred(const char* name, const char* date = "01/02/03", const char* size = "    0K") {
    char out[40];
    std::snprintf(out, sizeof out, " \x10%-12s  %8s  %s\x11 ", name, date, size);
    return out;
  }
  // i % 1000 keeps the number at three digits, so the name fits the 13-byte buffer with its
  // terminator.
  static std::string entry_name(int i) {
    char name[13];
    std::snprintf(name, sizeof name, "F%03d.TXT", i % 1000);
    return name;
  }
  // Runs the browser over `count` hand-made entries; `look` sees the screen
  // after the keys, then Esc leaves.
  void browse(int count, std::vector<uint16_t> keys, std::function<void()> look) {
    fill_table(count);
    // The first step only sends the keys; the second runs `look` on the screen they left and then
    // sends Esc.
    script({{nullptr, keys}, {look, {keycode::esc}}});
    dir_browse(static_cast<int16_t>(count));
    // Fails if dir_browse returned before every scripted key was read.
    EXPECT_TRUE(script_done());
  }
};

TEST_F(BrowserTest, ShowsHeadingPanelKeyHelpAndTheFirstPage) {
  live_config.secondary_text = 15;
  fill_table(3);
  copy_text(search_pattern, "C:\\DATA\\*.*");
  // One million K is shown as 977M: 1000000 / 1024 = 976.6, which becomes 977 and fits the
  // six-cell size field.
  dir_table.entries[2].size_k = 1000000;
  std::vector<std::string> rows;
  uint8_t bar_attr = 0, plain_attr = 0, keys_attr = 0;
  std::string joins;
  script({{[&] {
             for (int r = 0; r < 25; ++r) rows.push_back(row_text(r));
             // The list's frame joins the two others.
             for (auto [r, c] : {std::pair{4, 0}, {4, 79}, {20, 0}, {20, 79}})
               joins += static_cast<char>(char_at(r, c));
             // Row 5 holds the bar on the first entry and row 6 a plain line; column 3 lies inside
             // both.
             bar_attr = attr_at(5, 3);
             plain_attr = attr_at(6, 3);
             keys_attr = attr_at(23, 10);
             // The listing puts help id 200 in place while it is on screen.
             EXPECT_EQ(help_location.ids[0], 200);
           },
           {keycode::esc}}});
  // Cleared so the final check shows that Esc sets it to 1.
  cancel_flag = 0;
  dir_browse(3);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[0].find("\x10 Directory of C:\\DATA\\*.* with 3 file(s) \x11"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[1], "\xBA                  Date     File     Information on common file extensions.    \xBA");
  EXPECT_EQ(rows[2], "\xBA  Name of File  MM/DD/YY   Size   .EXT  A quick description of common useage. \xBA");
  EXPECT_EQ(rows[3], "\xBA  " + std::string(12, '\x16') + "  " + std::string(8, '\x16') + "  " +
                         std::string(6, '\x16') + "  " + std::string(43, '\x16') + " \xBA");
  // Rows 4 and 20 meet both side frames with the joins 0xCC on the left and 0xB9 on the right.
  EXPECT_EQ(joins, "\xCC\xB9\xCC\xB9");
  EXPECT_EQ(rows[5].substr(1, 34), barred("F000.TXT"));
  EXPECT_EQ(rows[6].substr(1, 34), plain("F001.TXT", "01/02/03", "    1K"));
  EXPECT_EQ(rows[7].substr(1, 34), plain("F002.TXT", "01/02/03", "  977M"));
  // Row 8, past the three entries, stays blank.
  EXPECT_EQ(rows[8].substr(1, 34), std::string(34, ' '));
  // The extension panel fills columns 35 to 77 from row 5 to row 19.
  EXPECT_EQ(rows[5].substr(35, 43), ".DOC  Document -- ASCII text for viewing   ");
  EXPECT_EQ(rows[19].substr(35, 43), ".ENC  Encrypted -- Encrypted/protected file");
  EXPECT_EQ(rows[21].substr(1, 74), " Use the up arrow, down arrow, PgDn, PgUp, Home, End, ^Home, and ^End keys");
  EXPECT_EQ(rows[22].substr(1, 72), " to move around within the directory. Use F1 to obtain more information.");
  EXPECT_EQ(rows[23].substr(1, 65), "        D -> Dir sort         W -> Wipe file (secure file delete)");
  EXPECT_EQ(bar_attr, uitest::kHighlight);
  EXPECT_EQ(plain_attr, uitest::kNormal);
  EXPECT_EQ(keys_attr, 0x1F);
  EXPECT_EQ(cancel_flag, 1);
}

// The host name of the entry under the bar sits on the list's bottom frame
// line: its code page 437 stand-in in the cells, the name itself for the
// terminal to show over them.
TEST_F(BrowserTest, TheBottomLineNamesTheHostFileUnderTheBar) {
  // One host name that code page 437 shows as it is, and one whose non-ASCII bytes become '?' in
  // the cells.
  dir.write("MixedCase.Txt", "m");
  dir.write("\xE6\x97\xA5\xE6\x9C\xAC.txt", "j");
  build_search_pattern();
  ASSERT_EQ(dir_scan(search_pattern), 2);
  std::vector<std::string> bottoms, shown;
  // Records row 20 and the single host text of the frame; any other number of texts is recorded as
  // a string, so the comparison below fails and shows the count.
  const auto look = [&] {
    bottoms.push_back(row_text(20));
    const auto& texts = backend.last_frame().host_texts;
    shown.push_back(texts.size() == 1 ? texts[0].utf8 : "(" + std::to_string(texts.size()) + " texts)");
  };
  // The first look sees the bar on entry 0, the second sees it on entry 1 after Down.
  script({{look, {keycode::down}}, {look, {keycode::esc}}});
  dir_browse(2);
  ASSERT_EQ(bottoms.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const dos::HostFile* file = listed_file(dir_table.entries[i]);
    ASSERT_NE(file, nullptr);
    const std::string stand_in = file->name == "MixedCase.Txt" ? "MixedCase.Txt" : "????.txt";
    EXPECT_NE(bottoms[i].find("\x10 " + stand_in + " \x11"), std::string::npos) << bottoms[i];
    EXPECT_EQ(bottoms[i].front(), '\xCC');
    EXPECT_EQ(bottoms[i].back(), '\xB9');
    // The terminal gets the host name exactly as the listed file holds it.
    EXPECT_EQ(shown[i], file->name);
  }
  pc::present();
  EXPECT_TRUE(backend.last_frame().host_texts.empty());  // gone with the listing
}

TEST_F(BrowserTest, AListingCutAt500SaysHowManyTheDirectoryHas) {
  std::string keys_bottom, cut_bottom;
  fill_table(3);
  // Found and listed counts are equal, so row 24 carries no note about a cut.
  dir_files_found = 3;
  script({{[&] { keys_bottom = row_text(24); }, {keycode::esc}}});
  dir_browse(3);
  EXPECT_EQ(keys_bottom.find("listed"), std::string::npos) << keys_bottom;
  fill_table(500);
  // 4500 found but only 500 listed: row 24 gives both numbers.
  dir_files_found = 4500;
  script({{[&] { cut_bottom = row_text(24); }, {keycode::esc}}});
  dir_browse(500);
  EXPECT_NE(cut_bottom.find("\x10 Only 500 of the 4500 files in this directory are listed \x11"), std::string::npos)
      << cut_bottom;
}

TEST_F(BrowserTest, ScrollsAtRow13AndLeavesRowsPastTheEndBlank) {
  // Fourteen Downs: the last one scrolls by one entry, so F001 tops the page and the bar is on
  // F014 at row 13.
  browse(30, std::vector<uint16_t>(14, kDown), [&] {
    EXPECT_EQ(line(0), plain("F001.TXT", "01/02/03", "    1K"));
    EXPECT_EQ(line(13), barred("F014.TXT", "01/02/03", "   14K"));
    EXPECT_EQ(line(12), plain("F013.TXT", "01/02/03", "   13K"));
  });
  // Forty Downs on 30 entries stop on F029 at row 13 (top 16), leaving row 14 blank.
  browse(30, std::vector<uint16_t>(40, kDown), [&] {
    EXPECT_EQ(line(13), barred("F029.TXT", "01/02/03", "   29K"));
    EXPECT_EQ(line(14), std::string(34, ' '));
  });
  browse(100, {kCEnd}, [&] {
    EXPECT_EQ(line(0), plain("F085.TXT", "01/02/03", "   85K"));
    EXPECT_EQ(line(14), barred("F099.TXT", "01/02/03", "   99K"));
  });
  // Up on row 0 of a scrolled page scrolls back one entry.
  browse(100, {kCEnd, kCHome, kPgDn, kUp}, [&] {
    // Ctrl+End, then Ctrl+Home to {0,0}, PgDn to {15,0}, then Up to {14,0}: F014 is barred on row
    // 0.
    EXPECT_EQ(line(0), barred("F014.TXT", "01/02/03", "   14K"));
    EXPECT_EQ(line(1), plain("F015.TXT", "01/02/03", "   15K"));
  });
  // None of these keys beeps, not even Down once the end is reached.
  EXPECT_EQ(beeps(), 0);
}

TEST_F(BrowserTest, EnterPicksTheEntryUnderTheBarJoinedToTheWorkingDirectory) {
  fill_table(20);
  copy_text(work_dir, "C:\\DATA");
  // Three Downs put the bar on entry 3 before Enter.
  backend.push_keys({kDown, kDown, kDown, keycode::enter});
  // dir_browse returns the picked index.
  EXPECT_EQ(dir_browse(20), 3);
  // chosen_file is the working directory, a backslash and the entry's name.
  EXPECT_STREQ(chosen_file, "C:\\DATA\\F003.TXT");
  // A pick leaves cancel_flag at 0, whereas Esc sets it to 1.
  EXPECT_EQ(cancel_flag, 0);
  EXPECT_EQ(row_text(5, 0, 80).find("F000"), std::string::npos) << "the listing is closed";
}

TEST_F(BrowserTest, OtherKeysBeepAndChangeNothing) {
  // Down moves the bar to row 1; 'x', the key after F1 and Left each beep once and leave the bar
  // there.
  browse(5, {kDown, 'x', keycode::f1 + 1, keycode::left},
         [&] { EXPECT_EQ(line(1), barred("F001.TXT", "01/02/03", "    1K")); });
  EXPECT_EQ(beeps(), 3);
}

TEST_F(BrowserTest, LowerCaseDSortsAndStartsAgainAtTheTop) {
  fill_table(30);
  std::string box;
  script({
      {nullptr, {kCEnd, 'd'}},
      {[&] { box = row_text(8) + row_text(9) + row_text(10); }, {keycode::del, 's', 13}},
      {nullptr, {keycode::del, 'f', 13}},  // sizes backwards: F029 first
      {[&] {
         EXPECT_EQ(line(0), barred("F029.TXT", "01/02/03", "   29K"));
         EXPECT_EQ(line(14), plain("F015.TXT", "01/02/03", "   15K"));
       },
       {keycode::esc}},
  });
  dir_browse(30);
  EXPECT_TRUE(script_done());
  EXPECT_NE(box.find("Directory Sort"), std::string::npos) << box;
}

class BrowserWipeTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    dir.write("KEEP.TXT", "keep");
    // 2048 bytes list as 2K, while the 4-byte KEEP.TXT lists as 1K, so sizes are rounded up to
    // whole K.
    dir.write("GONE.TXT", std::string(2048, 'g'));
    // Listed as 12/31/99.
    dir.set_date("GONE.TXT", 1999, 12, 31);
    build_search_pattern();
    ASSERT_EQ(dir_scan(search_pattern), 2);  // GONE.TXT, KEEP.TXT
  }
};

TEST_F(BrowserWipeTest, WipedEntryStaysSelectedAsDeleted) {
  script({
      {nullptr, {'w'}},
      {nullptr, {'y'}},  // the confirmation
      {[&] {
         // The wiped entry keeps its slot and the bar, renamed "  Deleted" with dashes for a date
         // and 0K.
         EXPECT_EQ(line(0), barred("  Deleted", "--------", "    0K"));
         EXPECT_EQ(line(1), plain("KEEP.TXT", dir_table.entries[1].date_text, "    1K"));
       },
       {keycode::enter}},
  });
  // Enter on the deleted entry still returns index 0.
  EXPECT_EQ(dir_browse(2), 0);
  EXPECT_FALSE(dir.exists("GONE.TXT"));
  EXPECT_TRUE(dir.exists("KEEP.TXT"));
  // A deleted entry can still be picked; the command then finds no such file.
  EXPECT_EQ(std::string(chosen_file), dir.dos() + "\\  Deleted");
}

TEST_F(BrowserWipeTest, DeclinedOrFailedWipeKeepsTheEntry) {
  // Owner read permission only, so the confirmed second wipe fails.
  std::filesystem::permissions(dir.host("GONE.TXT"), std::filesystem::perms::owner_read);
  // Upper-case W and Y act as the lower-case keys do.
  script({
      {nullptr, {'W'}},
      {nullptr, {'n'}},  // declined
      {nullptr, {'W'}},
      {nullptr, {'Y'}},  // read-only: "No such file", a failure
      {[&] { EXPECT_EQ(line(0), barred("GONE.TXT", "12/31/99", "    2K")); }, {keycode::esc}},
  });
  dir_browse(2);
  EXPECT_TRUE(script_done());
  // Neither the refusal nor the failure renames the entry or changes the file's 2048 bytes.
  EXPECT_STREQ(dir_table.entries[0].name, "GONE.TXT");
  EXPECT_EQ(dir.read("GONE.TXT"), std::string(2048, 'g'));
  EXPECT_EQ(cancel_flag, 1);
}

// The listing acts on the file it showed. longname_b.txt is listed as
// LO91FD~1.TXT; files created or renamed after the scan must not turn the
// entry into another file.
class BrowserListedFileTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    dir.write("longname_b.txt", std::string(3000, 'b'));
    // A second hard link to the same inode under a dot name the scan skips. It keeps the data
    // readable after longname_b.txt is gone, so a test can see what the wipe wrote.
    ASSERT_EQ(::link(dir.host("longname_b.txt").c_str(), dir.host(".witness").c_str()), 0);  // hidden: not listed
    build_search_pattern();
    ASSERT_EQ(dir_scan(search_pattern), 1);
    ASSERT_STREQ(dir_table.entries[0].name, "LO91FD~1.TXT");
  }
  // W and Y on the only entry; the line the wipe window showed below its
  // first, empty one.
  std::string wipe_entry() {
    // Keeps every frame, so the wipe window can still be read after it has closed.
    backend.record_frames(true);
    script({{nullptr, {'w'}}, {nullptr, {'y'}}, {nullptr, {keycode::esc}}});
    dir_browse(1);
    EXPECT_TRUE(script_done());
    // Walks the frames newest first, so it returns the row from the last frame showing either the
    // failure or the first pass.
    for (auto it = backend.frames().rbegin(); it != backend.frames().rend(); ++it) {
      std::string row;
      // Cells are 80 to a row and their low byte is the character, so this reads row 6, columns 6
      // to 73.
      for (int c = 6; c < 74; ++c) row += static_cast<char>(it->cells[static_cast<std::size_t>(6 * 80 + c)] & 0xFF);
      if (row.find("No such file") != std::string::npos || row.find("On pass 1") != std::string::npos) return row;
    }
    // Empty when no frame showed either text.
    return {};
  }
};

TEST_F(BrowserListedFileTest, WipeOfAnAliasTakesTheListedFileNotANewcomerThatSortsFirst) {
  // A new long name that sorts before longname_b.txt, created after the scan.
  dir.write("longname_a.txt", "newcomer");
  wipe_entry();
  EXPECT_FALSE(dir.exists("longname_b.txt"));
  // The wipe overwrote the listed inode in place: the hidden link now reads 3000 bytes of 0xF6.
  EXPECT_EQ(dir.read(".witness"), std::string(3000, '\xF6'));
  EXPECT_EQ(dir.read("longname_a.txt"), "newcomer");
  // The entry is marked as deleted even though the newcomer exists.
  EXPECT_STREQ(dir_table.entries[0].name, "  Deleted");
  // The window named the host file beside the path it deleted.
  const std::string deleting = " Deleting " + dir.dos("LO91FD~1.TXT") + " (longname_b.txt)";
  bool named = false;
  for (const auto& frame : backend.frames()) {
    std::string row;
    // Row 18 of each recorded frame, columns 6 to 73.
    for (int c = 6; c < 74; ++c) row += static_cast<char>(frame.cells[static_cast<std::size_t>(18 * 80 + c)] & 0xFF);
    named = named || row.find(deleting) != std::string::npos;
  }
  EXPECT_TRUE(named) << deleting;
}

TEST_F(BrowserListedFileTest, AnEntryWhoseNameNowReachesAnotherFileIsAMissingFile) {
  // The listed file moved away and another one put under its name.
  std::filesystem::rename(dir.host("longname_b.txt"), dir.host("moved.txt"));
  // A different file now sits under the listed host name.
  dir.write("longname_b.txt", "not the listed file");
  const std::string window = wipe_entry();
  // The wipe refuses and the window reports "No such file" with the listed DOS path.
  EXPECT_NE(window.find("No such file " + dir.dos("LO91FD~1.TXT")), std::string::npos) << window;
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(dir.read("longname_b.txt"), "not the listed file");
  // The listed data, moved away, is untouched too.
  EXPECT_EQ(dir.read("moved.txt"), std::string(3000, 'b'));
  EXPECT_STREQ(dir_table.entries[0].name, "LO91FD~1.TXT");
}

// An editor that saves by delete and create: the new file most often gets
// the freed inode number back (ext4 does), so device and inode alone would
// take it for the listed one. Its birth (or change) time tells it apart.
TEST_F(BrowserListedFileTest, AFileMadeAgainUnderTheListedNameIsAMissingFile) {
  struct stat before {};
  // The inode number of the listed file, kept so the note below can tell whether the new file
  // reuses it.
  ASSERT_EQ(::stat(dir.host("longname_b.txt").c_str(), &before), 0);
  // The hidden link goes first, so removing longname_b.txt frees the inode and its number can be
  // handed out again.
  std::filesystem::remove(dir.host(".witness"));
  std::filesystem::remove(dir.host("longname_b.txt"));
  dir.write("longname_b.txt", "saved again");
  struct stat after {};
  ASSERT_EQ(::stat(dir.host("longname_b.txt").c_str(), &after), 0);
  // Only a note: the checks below must fail whether or not the number was reused.
  if (after.st_ino != before.st_ino) std::cout << "note: this file system gave the new file another inode\n";

  EXPECT_FALSE(still_reaches_listed_file(dir_table.entries[0], dir.dos("LO91FD~1.TXT").c_str()));
  const std::string window = wipe_entry();
  EXPECT_NE(window.find("No such file " + dir.dos("LO91FD~1.TXT")), std::string::npos) << window;
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(dir.read("longname_b.txt"), "saved again");
  EXPECT_STREQ(dir_table.entries[0].name, "LO91FD~1.TXT");
}

TEST_F(BrowserListedFileTest, APickIsCheckedAgainstTheListedFile) {
  dir.write("longname_a.txt", "newcomer");
  backend.push_keys({keycode::enter});
  // Enter returns index 0, and chosen_file carries the listed alias rather than the newcomer's.
  EXPECT_EQ(dir_browse(1), 0);
  EXPECT_EQ(std::string(chosen_file), dir.dos("LO91FD~1.TXT"));
  EXPECT_TRUE(still_reaches_listed_file(dir_table.entries[0], chosen_file));
  // Gone, the newcomer still does not answer to its name.
  std::filesystem::remove(dir.host("longname_b.txt"));
  // With the listed file removed the check fails, even though the newcomer still answers to a name
  // in the directory.
  EXPECT_FALSE(still_reaches_listed_file(dir_table.entries[0], chosen_file));
  EXPECT_EQ(dir.read("longname_a.txt"), "newcomer");
}

TEST_F(BrowserTest, ALongPatternIsCutFromTheLeftToFitTheFrame) {
  fill_table(1);
  // 3 + 40 + 1 + 40 + 4 = 88 characters, more than the top frame line holds together with its
  // text.
  const std::string pattern = "C:\\" + std::string(40, 'A') + "\\" + std::string(40, 'B') + "\\*.*";
  copy_text(search_pattern, pattern.c_str());
  std::string top;
  script({{[&] {
             top = row_text(0);
             // The frame corners stay in place.
             EXPECT_EQ(char_at(0, 0), 0xC9);
             EXPECT_EQ(char_at(0, 79), 0xBB);
           },
           {keycode::esc}}});
  dir_browse(1);
  // The head of the pattern becomes "...", so the A's are dropped while the B's and the pattern's
  // tail remain.
  EXPECT_NE(top.find(" Directory of ...BBBB"), std::string::npos) << top;
  EXPECT_NE(top.find("BBBB\\*.* with 1 file(s) \x11"), std::string::npos) << top;
}

TEST(ListMovement, MouseOnTheList) {
  using pc::MouseAction;
  using pc::MouseButton;
  // The events carry 0,0; the list row under the pointer is passed as its own argument, with -1
  // for none.
  constexpr pc::MouseEvent kClick{MouseAction::press, MouseButton::left, 0, 0};
  constexpr pc::MouseEvent kWheelDown{MouseAction::wheel_down, MouseButton::none, 0, 0};
  constexpr pc::MouseEvent kWheelUp{MouseAction::wheel_up, MouseButton::none, 0, 0};
  // `key` is what mouse_in_list must return: keycode::enter for a pick, 0 otherwise.
  struct Case {
    const char* what;
    int count;
    ListPosition start;
    pc::MouseEvent event;
    int row;
    ListPosition end;
    uint16_t key;
  };
  // A wheel turn down from {0,12} on 30 entries acts as three Downs: row 13, then two scrolls,
  // giving {2,13}, which is entry 15 = 12 + 3. From {0,3} on 5 entries it stops on entry 4.
  const Case cases[] = {
      {"a click moves the bar to its row", 20, {3, 0}, kClick, 5, {3, 5}, 0},
      {"to the last row", 20, {0, 2}, kClick, 14, {0, 14}, 0},
      {"a click on the bar picks", 20, {3, 5}, kClick, 5, {3, 5}, keycode::enter},
      {"a row past the last entry", 3, {0, 0}, kClick, 3, {0, 0}, 0},
      {"no entry's line", 20, {0, 4}, kClick, -1, {0, 4}, 0},
      {"the right button", 20, {0, 0}, {MouseAction::press, MouseButton::right, 0, 0}, 5, {0, 0}, 0},
      {"a release", 20, {0, 0}, {MouseAction::release, MouseButton::left, 0, 0}, 5, {0, 0}, 0},
      // The wheel moves three rows as Down and Up do, wherever it turns.
      {"wheel down", 30, {0, 0}, kWheelDown, -1, {0, 3}, 0},
      {"wheel down scrolls from row 13", 30, {0, 12}, kWheelDown, -1, {2, 13}, 0},
      {"wheel down stops at the end", 5, {0, 3}, kWheelDown, -1, {0, 4}, 0},
      {"wheel up scrolls from row 1", 30, {5, 1}, kWheelUp, -1, {2, 1}, 0},
      {"wheel up at the top", 30, {0, 2}, kWheelUp, 2, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    ListPosition at = c.start;
    EXPECT_EQ(mouse_in_list(at, c.event, c.row, c.count), c.key) << c.what;
    EXPECT_EQ(at.top, c.end.top) << c.what;
    EXPECT_EQ(at.row, c.end.row) << c.what;
  }
}

// Clicks on the listing itself: the same screens and the same pick as the
// keys they stand for; clicks off the entries' lines do nothing.
TEST_F(BrowserTest, ClicksAndTheWheelDoWhatTheirKeysDo) {
  using testsupport::click_at;
  using testsupport::key_input;
  using Inputs = std::vector<pc::InputEvent>;
  // Two input sequences, keys and mouse, that must end in the same pick (`picked`) on the same
  // screens.
  struct Case {
    const char* what;
    int count;
    Inputs keys;
    Inputs mouse;
    int picked;
  };
  // List row r is screen row 5 + r; an entry's line is columns 1 to 34.
  const Case cases[] = {
      {"a click on the bar picks", 20, {key_input(keycode::enter)}, {click_at(5, 1)}, 0},
      {"a click moves the bar, a second picks",
       20,
       {key_input(kEnd), key_input(keycode::enter)},
       {click_at(19, 34), click_at(19, 10)},
       14},
      {"the wheel moves three rows",
       30,
       {key_input(kDown), key_input(kDown), key_input(kDown), key_input(keycode::enter)},
       {testsupport::wheel_turn(true), key_input(keycode::enter)},
       3},
      {"and back",
       30,
       {key_input(kEnd), key_input(kUp), key_input(kUp), key_input(kUp), key_input(keycode::enter)},
       {click_at(19, 5), testsupport::wheel_turn(false), key_input(keycode::enter)},
       11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fill_table(c.count);
    // Runs one listing over the table just filled; both sequences use it.
    auto browse_once = [&] { return int{dir_browse(static_cast<int16_t>(c.count))}; };
    const testsupport::Trace by_keys = testsupport::trace_inputs(backend, c.keys, browse_once);
    // Copied now, because the mouse run overwrites chosen_file.
    const std::string keys_file = chosen_file;
    const testsupport::Trace by_mouse = testsupport::trace_inputs(backend, c.mouse, browse_once);
    EXPECT_EQ(by_mouse.result, c.picked);
    EXPECT_EQ(by_keys.result, c.picked);
    EXPECT_EQ(std::string(chosen_file), keys_file);
    EXPECT_EQ(by_mouse.beeps + by_keys.beeps, 0u);
    // The screen the pick was made on, and the one left behind.
    ASSERT_GE(by_mouse.screens.size(), 2u);
    // end()[-2] is the screen just before the pick, and back() the one left after the listing
    // closed.
    EXPECT_EQ(by_mouse.screens.end()[-2], by_keys.screens.end()[-2]);
    EXPECT_EQ(by_mouse.screens.back(), by_keys.screens.back());
  }

  // Screen row and column pairs, none on an entry line. The four entries occupy screen rows 5 to
  // 8, columns 1 to 34.
  const pc::InputEvent nowhere[] = {
      click_at(7, 35),   // the panel beside an entry
      click_at(7, 0),    // the frame
      click_at(9, 20),   // a row past the last entry
      click_at(2, 20),   // the heading
      click_at(22, 20),  // the keys' help
  };
  fill_table(4);
  for (const pc::InputEvent& click : nowhere) {
    const testsupport::Trace t =
        testsupport::trace_inputs(backend, {click, key_input(keycode::esc)}, [] { return int{dir_browse(4)}; });
    // screens[0] is before the click and screens[1] after it; they must match.
    EXPECT_EQ(t.screens[1], t.screens[0]) << int{click.mouse.row} << "," << int{click.mouse.column};
    EXPECT_EQ(t.beeps, 0u);
    EXPECT_EQ(cancel_flag, 1);
    // Reset so each click's Esc is seen setting it again.
    cancel_flag = 0;
  }
}

}  // namespace
