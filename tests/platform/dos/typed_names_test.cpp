// Names reach the host in the case they were typed: the spelling kept beside
// a field's upper-cased text, and what it finds and makes on a real
// directory where names differ only by case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/dos_files.h"
#include "platform/dos/typed_names.h"
#include "support/dos_dir.h"

namespace {

using dostest::DosDir;
using dostest::read_all;

class TypedNames : public ::testing::Test {
 protected:
  void SetUp() override { dos::forget_all_typed_names(); }
  void TearDown() override { dos::forget_all_typed_names(); }
};

TEST_F(TypedNames, SpellingFollowsWhatWasTypedAndKeptAsProposed) {
  struct Step {
    const char* proposed;  // what the field held before the edit
    const char* typed;     // what the user left in it
    const char* lookup;    // a path looked up afterwards
    const char* spelled;   // how it is looked up
  };
  // clang-format off
  const Step steps[] = {
      {"", "c:\\tmp\\Foo", "C:\\TMP\\FOO\\*.*", "c:\\tmp\\Foo\\*.*"},
      // Enter on the proposal changes nothing; neither does leaving its
      // components alone and adding to them.
      {"C:\\TMP\\FOO", "C:\\TMP\\FOO", "C:\\TMP\\FOO", "c:\\tmp\\Foo"},
      {"C:\\TMP\\FOO", "C:\\TMP\\FOO\\sub", "C:\\TMP\\FOO\\SUB\\A.TXT", "c:\\tmp\\Foo\\sub\\A.TXT"},
      // A component changed is taken as typed, also in upper case.
      {"C:\\TMP\\FOO", "C:\\TMP\\FOOD", "C:\\TMP\\FOOD", "c:\\tmp\\FOOD"},
      {"C:\\TMP\\FOO", "C:\\TMP\\FO", "C:\\TMP\\FO", "c:\\tmp\\FO"},
      // A text typed afresh in another case replaces the note for that text.
      {"C:\\TMP\\FOOD", "C:\\TMP\\foo", "C:\\TMP\\FOO", "c:\\tmp\\foo"},
      // Only whole components are covered: FO is not the start of FOO.
      {"", "Report.Txt", "REPORT.TXT", "Report.Txt"},
      {"", "x", "XY", "XY"},
      // A proposal never upper-cased (the first one) is its own spelling.
      {"FileName.ENC", "FileName.ENC", "FILENAME.ENC", "FileName.ENC"},
  };
  // clang-format on
  for (const auto& step : steps) {
    dos::note_typed_name(step.proposed, step.typed);
    EXPECT_EQ(dos::typed_spelling(step.lookup), step.spelled) << step.typed;
  }
  EXPECT_EQ(dos::typed_spelling("D:\\OTHER"), "D:\\OTHER");
  dos::forget_typed_name("REPORT.TXT");
  EXPECT_EQ(dos::typed_spelling("REPORT.TXT"), "REPORT.TXT");
}

class TypedNamesOnDisk : public DosDir {
 protected:
  void SetUp() override {
    DosDir::SetUp();
    dos::forget_all_typed_names();
    write("Report.TXT", "x");
    write("report.txt", "y");
    write("Dir/a.txt", "in Dir");
    write("dir/a.txt", "in dir");
  }
  void TearDown() override { dos::forget_all_typed_names(); }
  // The field's text, noted as typed and then upper-cased as the field uses it.
  std::string typed(const std::string& text) {
    dos::note_typed_name("", text);
    return upper(text);
  }
  static std::string read_dos(const std::string& dos_path) {
    dos::File file = dos::File::open(dos_path.c_str(), dos::Access::read);
    return file ? read_all(file.handle()) : std::string("(not opened)");
  }
};

TEST_F(TypedNamesOnDisk, TheFileOfExactlyTheTypedNameIsReachedBeforeItsCaseTwin) {
  EXPECT_EQ(read_dos(typed(dos() + "\\report.txt")), "y");
  EXPECT_EQ(read_dos(typed(dos() + "\\Report.TXT")), "x");
  EXPECT_EQ(read_dos(typed(dos() + "\\dir\\a.txt")), "in dir");
  EXPECT_EQ(read_dos(typed(dos() + "\\Dir\\a.txt")), "in Dir");
  // No host name of that spelling: the case-blind match as before.
  EXPECT_EQ(read_dos(typed(dos() + "\\REPORT.txt")), "x");
  // The same text untyped: DOS's own rule, the name first in byte order.
  dos::forget_all_typed_names();
  EXPECT_EQ(read_dos(dos() + "\\REPORT.TXT"), "x");
}

TEST_F(TypedNamesOnDisk, FilesMadeFromATypedNameGetItsCase) {
  {
    dos::File file = dos::File::create(typed(dos() + "\\dir\\text.enc").c_str());
    ASSERT_TRUE(file);
  }
  EXPECT_TRUE(exists("dir/text.enc"));
  EXPECT_FALSE(exists("dir/TEXT.ENC"));
  EXPECT_FALSE(exists("Dir/text.enc"));
  {
    dos::File file = dos::File::create_new(typed(dos() + "\\My.Cnf").c_str(), 0600);
    ASSERT_TRUE(file);
  }
  EXPECT_TRUE(exists("My.Cnf"));
  ASSERT_TRUE(dos::rename_file(dos("MY.CNF").c_str(), typed(dos() + "\\renamed.Out").c_str()));
  EXPECT_TRUE(exists("renamed.Out"));
  EXPECT_FALSE(exists("My.Cnf"));
  EXPECT_TRUE(dos::delete_file(typed(dos() + "\\report.txt").c_str()));
  EXPECT_FALSE(exists("report.txt"));
  EXPECT_EQ(read("Report.TXT"), "x");
}

}  // namespace
