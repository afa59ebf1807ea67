// The operands of a --suffix run: their usage errors, what becomes of each
// name, and the plan of a folder tree (links, special files and names with
// or without the suffix).
#include "cli/operand_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/many_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The program name "clkbx" goes in front as argv[0], so parse_command_line sees the list as a real
// argv; the vector is taken by value, so the caller's list stays as it was.
ParsedCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "clkbx");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

// An expected error of "" means the list is accepted; the other cases cover the suffix, output
// folder, no-clobber and wipe-source options, and uses of "-" for standard input or output that
// conflict with them.
TEST(SuffixOperands, UsageErrors) {
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"-e", "-S", ".clk", "a", "b", "c"}, ""},
      {{"-d", "-rS.clk", "folder"}, ""},
      {{"-e", "--wipe-source", "a", "b"}, ""},
      {{"-e", "-k", "-", "a", "b"}, ""},
      {{"-e", "-S", ".clk"}, "--encrypt needs at least one FILE"},
      {{"-e", "-S", "", "a"}, "--suffix needs a suffix"},
      {{"-e", "-S", "x/y", "a"}, "--suffix cannot hold '/', not 'x/y'"},
      {{"-e", "-S", ".clk", "a", "-"}, "with --suffix every operand is a FILE; '-' cannot take a suffix"},
      {{"-e", "-r", "a", "b"}, "--recursive goes only with --suffix"},
      {{"-s", "-S", ".clk", "a"}, "option --suffix goes only with --encrypt and --decrypt"},
      {{"-w", "--wipe-source", "a"}, "option --wipe-source goes only with --encrypt"},
      {{"-e", "--wipe-source", "-", "b"}, "--wipe-source cannot wipe standard input"},
      {{"-e", "--wipe-source", "a", "-"}, "--wipe-source reads DEST back, which standard output cannot be"},
      {{"-e", "-k", "-", "-", "b"}, "--key-file - reads the key from standard input, which is SOURCE"},
      {{"-e", "-S", ".a", "-S", ".b", "x"}, "option --suffix given twice"},
      {{"-d", "-rnq", "-S", ".clk", "-o", "out", "tree"}, ""},
      {{"-e", "-p", "a", "b"}, ""},
      {{"-e", "-o", "out", "a", "b"}, "--output-dir goes only with --suffix"},
      {{"-e", "-n", "a", "b"}, "--no-clobber goes only with --suffix"},
      {{"-e", "-S", ".clk", "-n", "-f", "a"}, "--no-clobber and --force cannot be used together"},
      {{"-e", "-S", ".clk", "--output-dir=", "a"}, "--output-dir needs a folder name"},
      {{"-s", "-p", "a"}, "option --preserve goes only with --encrypt and --decrypt"},
  };
  for (const auto& c : cases) {
    // The trace names the expected error, so a failing case can be found; for accepted lists it is
    // empty.
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse(c.args).error, c.error);
  }
  // Beyond the error text, these check the fields the parser fills: the bundle -rnS.clk sets
  // recursive, no_clobber and suffix ".clk" from one argument, and preserve stays false unless
  // --preserve is given.
  const CommandLine line = parse({"-e", "-r", "--suffix=.clk", "--wipe-source", "x"}).line;
  EXPECT_STREQ(line.suffix, ".clk");
  EXPECT_TRUE(line.recursive && line.wipe_source);
  const CommandLine tree = parse({"-d", "-rnS.clk", "--output-dir=out", "x"}).line;
  EXPECT_STREQ(tree.output_dir, "out");
  EXPECT_TRUE(tree.no_clobber && !tree.preserve);
  EXPECT_TRUE(parse({"-e", "--preserve", "a", "b"}).line.preserve);
}

TEST(SuffixOperands, WhatBecomesOfEachName) {
  // in_folder tells a name found by walking a folder from one named on the command line, which
  // decides between skipping quietly or loudly and refusing.
  const struct {
    const char* path;
    bool encrypting;
    bool in_folder;
    NameAction action;
    const char* destination;
  } cases[] = {
      {"a.txt", true, false, NameAction::process, "a.txt.clk"},
      {"dir/a.clk", true, false, NameAction::process, "dir/a.clk.clk"},  // named: the user asked for it
      {"dir/a.clk", true, true, NameAction::skip_named, ""},             // found: already encrypted
      {"dir/.clk", true, true, NameAction::skip_named, ""},
      {"dir/clk", true, true, NameAction::process, "dir/clk.clk"},
      {"a.txt.clk", false, false, NameAction::process, "a.txt"},
      {"dir.clk/a.clk", false, true, NameAction::process, "dir.clk/a"},
      {"dir.clk/a", false, false, NameAction::refuse, ""},  // the folder's suffix does not count
      {"dir.clk/a", false, true, NameAction::pass_silently, ""},
      {"dir/.clk", false, false, NameAction::refuse, ""},  // nothing left of the name
      {"dir/.clk", false, true, NameAction::pass_silently, ""},
      {"a.CLK", false, false, NameAction::refuse, ""},  // names are bytes: case counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.encrypting ? " encrypting" : " decrypting"));
    // Encrypting appends the suffix; decrypting strips it only from the last name component, so
    // "a.txt.clk" gives "a.txt" while "dir.clk/a" has nothing to strip.
    const NameRule rule = suffix_rule(c.path, ".clk", c.encrypting, c.in_folder);
    EXPECT_EQ(rule.action, c.action);
    EXPECT_EQ(rule.destination, c.destination);
    // Only skip_named and refuse carry a reason in why; process and pass_silently leave it empty.
    EXPECT_EQ(rule.why.empty(), c.action == NameAction::process || c.action == NameAction::pass_silently);
  }
}

TEST(SuffixOperands, PlanOfAFolderTree) {
  testsupport::TempDir dir;
  const std::string root = (dir.path() / "tree").string();
  // The tree holds one plain file at each level, a file that already has the suffix, a symbolic
  // link to a file outside it and a FIFO; single and missing are named operands beside it.
  dir.write("tree/b", "22");
  dir.write("tree/a.clk", "old");
  dir.write("tree/sub/c", "333");
  dir.write("single", "4444");
  fs::create_symlink(dir.path() / "single", dir.path() / "tree" / "link");
  // ASSERT ends the test if the FIFO cannot be made, since the skip count below depends on it.
  ASSERT_EQ(::mkfifo((dir.path() / "tree" / "pipe").c_str(), 0600), 0);
  const std::string single = (dir.path() / "single").string();
  const std::string missing = (dir.path() / "missing").string();

  CommandLine line;
  line.command = CliCommand::encrypt;
  line.suffix = ".clk";
  line.recursive = true;
  line.files = {root.c_str(), single.c_str(), missing.c_str()};
  std::ostringstream err;
  // Skip messages go to err; the plan lists the tree's files first (b before sub/c), then the
  // named operands in the order given.
  const OperandPlan plan = plan_operands(line, err);
  std::vector<std::string> sources;
  for (const PlannedFile& file : plan.files) {
    // Made relative to the temporary folder, so the expected list does not hold its changing path.
    sources.push_back(fs::path(file.source).lexically_relative(dir.path()).string());
    EXPECT_EQ(file.destination, file.source + ".clk");
  }
  // The missing operand is planned: opening it names what is wrong.
  EXPECT_EQ(sources, (std::vector<std::string>{"tree/b", "tree/sub/c", "single", "missing"}));
  // The size is 2 for tree/b's "22"; walked is set for files found in a folder and left empty for
  // a named operand such as single.
  EXPECT_EQ(plan.files[0].size, 2u);
  EXPECT_TRUE(plan.files[0].walked.has_value());
  EXPECT_FALSE(plan.files[2].walked.has_value());
  // Three skips: a.clk already has the suffix, the link is not followed, the FIFO is a special
  // file; missing counts as neither skipped nor failed.
  EXPECT_EQ(plan.skipped, 3);  // a.clk, the link, the fifo
  EXPECT_EQ(plan.failed, 0);
  EXPECT_NE(err.str().find("clkbx: skipping '" + root + "/link': a symbolic link, not followed\n"), std::string::npos);

  // Decrypting the same tree: only a.clk; a folder without --recursive fails.
  line.command = CliCommand::decrypt;
  // recursive is still true here, so only a.clk is planned: b and sub/c lack the suffix and pass
  // silently.
  line.files = {root.c_str()};
  EXPECT_EQ(plan_operands(line, err).files.size(), 1u);
  // Without --recursive a folder operand is refused outright: no files and one failure.
  line.recursive = false;
  const OperandPlan refused = plan_operands(line, err);
  EXPECT_TRUE(refused.files.empty());
  EXPECT_EQ(refused.failed, 1);
}

// No output is planned over a file the run reads, --force or not; a file
// under two names of the run is known by both, so that neither is wiped.
TEST(SuffixOperands, PlanOfFilesThatMeet) {
  testsupport::TempDir dir;
  dir.write("notes", "the notes");
  dir.write("notes.enc", "a file of the user's");
  dir.write("a", "one file");
  // b becomes a second name of a's file; both are operands, so each planned entry names the other
  // in same_file_as.
  ASSERT_EQ(::link((dir.path() / "a").c_str(), (dir.path() / "b").c_str()), 0);
  dir.write("c", "another");
  dir.write("y", "y's data");
  // x.enc becomes a second name of y, so x's output would overwrite a file the run reads; it is
  // refused although force is set.
  ASSERT_EQ(::link((dir.path() / "y").c_str(), (dir.path() / "x.enc").c_str()), 0);
  std::vector<std::string> names;
  // names holds only strings; x is written at the next step, before plan_operands runs, so it
  // exists when planned.
  for (const char* name : {"notes", "notes.enc", "a", "b", "c", "x", "y"})
    names.push_back((dir.path() / name).string());
  dir.write("x", "x's data");

  CommandLine line;
  line.command = CliCommand::encrypt;
  line.suffix = ".enc";
  line.force = true;
  line.wipe_source = true;
  for (const std::string& name : names) line.files.push_back(name.c_str());
  std::ostringstream err;
  const OperandPlan plan = plan_operands(line, err);

  const std::string at = dir.path().string() + "/";
  EXPECT_EQ(err.str(), "clkbx: '" + at + "notes.enc' is a FILE of this run too; the output of '" + at +
                           "notes' does not replace it\n"
                           "clkbx: '" +
                           at + "x.enc' is the same file as '" + at + "y', a FILE of this run too; the output of '" +
                           at + "x' does not replace it\n");
  // Two failures, for notes and x, whose outputs meet files of the run; neither source is in the
  // plan.
  EXPECT_EQ(plan.failed, 2);
  std::vector<std::string> planned;
  std::vector<std::string> shared;
  for (const PlannedFile& file : plan.files) {
    planned.push_back(fs::path(file.source).filename().string());
    shared.push_back(fs::path(file.same_file_as).filename().string());
  }
  EXPECT_EQ(planned, (std::vector<std::string>{"notes.enc", "a", "b", "c", "y"}));
  // Entries without a second name among the operands have an empty same_file_as, whose filename is
  // "".
  EXPECT_EQ(shared, (std::vector<std::string>{"", "b", "a", "", ""}));
}

// With --output-dir: each output at its path below the operand's folder (a
// FILE operand's straight into the folder), the folder itself never walked,
// and a second source of one output refused. Quiet: skips are counted only.
TEST(SuffixOperands, PlanIntoAnOutputFolder) {
  testsupport::TempDir dir;
  dir.write("tree/a", "1");
  dir.write("tree/sub/b", "22");
  // The output folder lies inside the walked tree; old.clk must not be planned, so the walk leaves
  // tree/out alone.
  dir.write("tree/out/old.clk", "from an earlier run");  // the output folder, inside the tree
  // other/a maps to tree/out/a.clk like tree/a; tree/a comes first and keeps it, and other/a
  // fails.
  dir.write("other/a", "333");                           // the same output as tree/a
  dir.write("loose", "4444");
  fs::create_symlink(dir.path() / "loose", dir.path() / "tree" / "link");
  // Operands and the output folder are relative names, resolved from the temporary folder made
  // current here.
  const testsupport::CurrentDirectory here(dir.path());

  CommandLine line;
  line.command = CliCommand::encrypt;
  line.suffix = ".clk";
  line.recursive = true;
  // Quiet: the skipped link is counted but not reported, so err holds only the failure line.
  line.quiet = true;
  line.output_dir = "tree/out";
  line.files = {"tree", "other", "loose"};
  std::ostringstream err;
  const OperandPlan plan = plan_operands(line, err);
  std::vector<std::pair<std::string, std::string>> planned;
  for (const PlannedFile& file : plan.files) planned.emplace_back(file.source, file.destination);
  // Walked files keep their path below the operand's folder (tree/sub/b becomes
  // tree/out/sub/b.clk); loose, a FILE operand, goes straight into tree/out.
  EXPECT_EQ(planned, (std::vector<std::pair<std::string, std::string>>{{"tree/a", "tree/out/a.clk"},
                                                                       {"tree/sub/b", "tree/out/sub/b.clk"},
                                                                       {"loose", "tree/out/loose.clk"}}));
  EXPECT_EQ(plan.files[1].source_name, "b");
  EXPECT_EQ(plan.files[1].output_name, "b.clk");
  // Folders are kept as ids that path_of turns back into paths, in two tables: outputs for output
  // folders, folders for source folders.
  EXPECT_EQ(plan.outputs.path_of(plan.files[1].output_folder), "tree/out/sub");
  EXPECT_EQ(plan.folders.path_of(plan.files[1].source_folder), "tree/sub");
  // loose, written straight into the output folder, has output folder id 0.
  EXPECT_EQ(plan.files[2].output_folder, 0u);
  EXPECT_EQ(plan.skipped, 1);  // the link, not named
  EXPECT_EQ(plan.failed, 1);
  EXPECT_EQ(err.str(), "clkbx: 'other/a' is not written: its output 'tree/out/a.clk' is that of 'tree/a'\n");
}

TEST(SuffixOperands, Summary) {
  // Arguments are the done, skipped and failed counts, with an optional fourth count that adds a
  // clause; "file" and "does" are used for 1, "files" and "do" for other counts.
  EXPECT_EQ(run_summary(1, 0, 2), "1 file done, 0 skipped, 2 failed");
  EXPECT_EQ(run_summary(1000, 3, 0), "1000 files done, 3 skipped, 0 failed");
  EXPECT_EQ(run_summary(2, 0, 0, 1), "2 files done, 0 skipped, 0 failed; 1 does not look like a decrypted file");
  EXPECT_EQ(run_summary(3, 1, 0, 2), "3 files done, 1 skipped, 0 failed; 2 do not look like decrypted files");
}

}  // namespace
