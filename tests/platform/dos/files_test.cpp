// Opening, creating and deleting files through DOS paths on real scratch
// directories.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_files.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;
using dostest::read_all;

// A failed open yields a marker string rather than an empty one, so a missing file cannot pass for
// an empty file.
std::string read_dos(const std::string& dos_path) {
  dos::File file = dos::File::open(dos_path.c_str(), dos::Access::read);
  return file ? read_all(file.handle()) : std::string("(not opened)");
}

TEST_F(DosDir, PathsFindFilesWhateverTheSpelling) {
  write("sub/Data.Txt", "data");
  enter();
  const std::string root_relative = dos_root_.substr(2);  // "\TMP\CK..."
  const std::string paths[] = {
      dos("SUB\\DATA.TXT"),
      dos("sub/Data.Txt"),
      "c:" + root_relative + "/SUB/data.txt",
      dos("SUB\\.\\DATA.TXT"),
      dos("SUB\\..\\SUB\\DATA.TXT"),
      "SUB\\DATA.TXT",    // relative to the current directory
      "C:SUB\\DATA.TXT",  // the same, with the drive
      ".\\sub\\..\\SUB\\DATA.TXT",
      root_relative + "\\SUB\\DATA.TXT",  // from the root of the drive
  };
  // Every spelling must reach the same file: either slash, dot and dot-dot components, any case,
  // with or without the drive, relative or from the root.
  for (const auto& path : paths) EXPECT_EQ(read_dos(path), "data") << path;
}

TEST_F(DosDir, BadPathsFailCleanly) {
  write("sub/data.txt", "data");
  // The host directory named "..." exists, so the "..." path below must fail on its own form and
  // not because nothing is there.
  write("sub/.../data.txt", "dots");  // a host name DOS would read as something else
  enter();
  const std::string paths[] = {
      "D:\\SUB\\DATA.TXT",  // no other drive
      "A:DATA.TXT",
      "",
      "SUB\\\\DATA.TXT",  // empty component
      "SUB\\DATA.TXT\\",
      "SUB\\DA*A.TXT",  // wildcards only in searches
      "SUB\\DAT?.TXT",
      "SUB\\DATA.TXT:X",
      "SUB\\...\\DATA.TXT",
      "SUB\\DATA\x01.TXT",
      "C:\\.." + dos_root_.substr(2) + "\\SUB\\DATA.TXT",  // nothing above the root
      "SUB\\MISSING.TXT",
      "SUB",               // a directory is no file
      "SUB\\DATA.TXT\\X",  // a file is no directory
      "NOSUCH\\DATA.TXT",
  };
  // Each bad path must be refused both by open and by file_exists.
  for (const auto& path : paths) {
    EXPECT_FALSE(dos::File::open(path.c_str(), dos::Access::read)) << path;
    EXPECT_FALSE(dos::file_exists(path.c_str())) << path;
  }
  EXPECT_FALSE(dos::File::open(nullptr, dos::Access::read));
  EXPECT_FALSE(dos::File::create(nullptr));
  EXPECT_FALSE(dos::delete_file(nullptr));
}

TEST_F(DosDir, PathsUpTo99CharactersAreAccepted) {
  write("x", "x");
  write("xx", "xx");
  enter();
  std::string dots;
  // 49 pairs of ".\" make 98 characters; adding "X" gives 99, which is accepted, and "XX" gives
  // 100, which is refused.
  for (int i = 0; i < 49; ++i) dots += ".\\";
  const std::string longest = dots + "X";
  const std::string too_long = dots + "XX";
  ASSERT_EQ(longest.size(), 99u);
  ASSERT_EQ(too_long.size(), 100u);
  EXPECT_TRUE(dos::file_exists(longest.c_str()));
  EXPECT_FALSE(dos::file_exists(too_long.c_str()));
  // Create has the same length limit as open, even for a name that does not exist yet.
  EXPECT_FALSE(dos::File::create((dots + "YY").c_str()));
}

TEST_F(DosDir, AliasesAndCaseTwinsLeadToTheirOwnFiles) {
  write("Long File Name.text", "long");
  write("readme.txt", "lower");
  write("README.TXT", "upper");
  write("My Documents/x.txt", "deep");
  // The alias form reaches the long host name in either case, and so does the host name itself.
  EXPECT_EQ(read_dos(dos("LO8674~1.TEX")), "long");
  EXPECT_EQ(read_dos(dos("lo8674~1.tex")), "long");
  EXPECT_EQ(read_dos(dos("Long File Name.text")), "long");  // the host name itself
  EXPECT_EQ(read_dos(dos("README.TXT")), "upper");
  // With two host names differing only in case, an exact match wins; the alias leads to the
  // lower-case file.
  EXPECT_EQ(read_dos(dos("readme.txt")), "lower");  // exact match first
  EXPECT_EQ(read_dos(dos("RE5D2C~1.TXT")), "lower");
  EXPECT_EQ(read_dos(dos("MY75FA~1\\X.TXT")), "deep");
}

TEST_F(DosDir, CreateUsesTheGivenNameOrTruncatesTheFileFound) {
  make_dir("sub");
  write("old.txt", "old contents");
  EXPECT_TRUE(dos::File::create(dos("New.Txt").c_str()));
  EXPECT_TRUE(std::filesystem::exists(host("New.Txt")));

  {
    // Create on an existing file uses the file found, not the spelling given, and truncates it, so
    // writing two bytes leaves exactly "ab".
    dos::File file = dos::File::create(dos("OLD.TXT").c_str());  // finds old.txt
    ASSERT_TRUE(file);
    EXPECT_EQ(dos::write_file(file.handle(), "ab", 2), 2);
    EXPECT_TRUE(file.close());
  }
  EXPECT_EQ(read("old.txt"), "ab");
  // No upper-case twin is made beside old.txt.
  EXPECT_FALSE(std::filesystem::exists(host("OLD.TXT")));

  EXPECT_TRUE(dos::File::create(dos("REPORT.").c_str()));  // DOS's spelling of REPORT
  EXPECT_TRUE(std::filesystem::exists(host("REPORT")));

  EXPECT_FALSE(dos::File::create(dos("NOSUCH\\NEW.TXT").c_str()));  // directories are not made
  EXPECT_FALSE(dos::File::create(dos("SUB").c_str()));
  // A leading-dot name and a wildcard are refused by create as by open.
  EXPECT_FALSE(dos::File::create(dos(".HIDDEN").c_str()));
  EXPECT_FALSE(dos::File::create(dos("A*.TXT").c_str()));
}

TEST_F(DosDir, OpenKeepsContentsAndHonoursTheAccessMode) {
  write("keep.txt", "0123456789");
  {
    dos::File file = dos::File::open(dos("KEEP.TXT").c_str(), dos::Access::write);
    ASSERT_TRUE(file);
    char c = 0;
    // A handle opened for writing refuses to read, and one opened for reading refuses to write;
    // both give -1.
    EXPECT_EQ(dos::read_file(file.handle(), &c, 1), -1);
    EXPECT_EQ(dos::write_file(file.handle(), "ab", 2), 2);
  }
  // Write access keeps the file's contents: the two bytes replace only "01".
  EXPECT_EQ(read("keep.txt"), "ab23456789");
  dos::File file = dos::File::open(dos("KEEP.TXT").c_str(), dos::Access::read);
  ASSERT_TRUE(file);
  EXPECT_EQ(dos::write_file(file.handle(), "x", 1), -1);
  EXPECT_EQ(read_all(file.handle()), "ab23456789");
}

TEST_F(DosDir, OnlyRegularFilesAreFiles) {
  write("target.txt", "t");
  make_dir("dir");
  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("target.txt", host("link").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.txt", host("dangle").c_str()), 0);

  // A link to a regular file is followed; links and paths to anything else are not.
  EXPECT_EQ(read_dos(dos("LINK")), "t");
  for (const char* name : {"PIPE", "DANGLE", "DIR"}) {
    // A fifo must be turned away at once, not wait for a writer.
    EXPECT_FALSE(dos::File::open(dos(name).c_str(), dos::Access::read)) << name;
    EXPECT_FALSE(dos::file_exists(dos(name).c_str())) << name;
    EXPECT_FALSE(dos::File::create(dos(name).c_str())) << name;
    EXPECT_FALSE(dos::delete_file(dos(name).c_str())) << name;
  }
  // Create through the dangling link must not make the file it names.
  EXPECT_FALSE(std::filesystem::exists(host("nowhere.txt")));  // not made through the link
  EXPECT_TRUE(std::filesystem::is_directory(host("dir")));
}

TEST_F(DosDir, DeleteRemovesTheFileFound) {
  write("Gone.txt", "x");
  EXPECT_TRUE(dos::delete_file(dos("GONE.TXT").c_str()));
  EXPECT_FALSE(std::filesystem::exists(host("Gone.txt")));
  // Deleting a file that is no longer there returns false.
  EXPECT_FALSE(dos::delete_file(dos("GONE.TXT").c_str()));
}

TEST_F(DosDir, CurrentDirectoryInDosForm) {
  make_dir("Sub Dir Long/ck1");
  enter("Sub Dir Long/ck1");
  char text[100];
  ASSERT_TRUE(dos::current_directory(text, sizeof text));
  // The long directory name appears as its alias and the short name in capitals.
  const std::string expected = dos("SU93CB~1\\CK1");
  EXPECT_EQ(text, expected);

  write("Sub Dir Long/ck1/f.txt", "f");
  // The text returned can be used as a path that leads back into the same directory.
  EXPECT_TRUE(dos::file_exists((expected + "\\F.TXT").c_str()));  // the text leads back here

  char exact[64];
  ASSERT_LT(expected.size(), sizeof exact);
  // A buffer of exactly the length plus one holds the text and its terminator; one byte less fails
  // and leaves an empty string.
  EXPECT_TRUE(dos::current_directory(exact, expected.size() + 1));
  EXPECT_FALSE(dos::current_directory(exact, expected.size()));
  EXPECT_STREQ(exact, "");

  std::filesystem::current_path("/");
  ASSERT_TRUE(dos::current_directory(text, sizeof text));
  // At the host root the drive root "C:\" is returned.
  EXPECT_STREQ(text, "C:\\");
}

}  // namespace
