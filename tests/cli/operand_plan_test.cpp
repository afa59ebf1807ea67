// The operands of a --suffix run: their usage errors, what becomes of each
// name, and the plan of a folder tree (links, special files and names with
// or without the suffix).
#include "cli/operand_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/many_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

ParsedCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "clkbx");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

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
      {{"-w", "--wipe-source", "a"}, "option --wipe-source goes only with --encrypt and --decrypt"},
      {{"-e", "--wipe-source", "-", "b"}, "--wipe-source cannot wipe standard input"},
      {{"-d", "--wipe-source", "a", "-"}, "--wipe-source reads DEST back, which standard output cannot be"},
      {{"-e", "-k", "-", "-", "b"}, "--key-file - reads the key from standard input, which is SOURCE"},
      {{"-e", "-S", ".a", "-S", ".b", "x"}, "option --suffix given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse(c.args).error, c.error);
  }
  const CommandLine line = parse({"-d", "-r", "--suffix=.clk", "--wipe-source", "x"}).line;
  EXPECT_STREQ(line.suffix, ".clk");
  EXPECT_TRUE(line.recursive && line.wipe_source);
}

TEST(SuffixOperands, WhatBecomesOfEachName) {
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
    const NameRule rule = suffix_rule(c.path, ".clk", c.encrypting, c.in_folder);
    EXPECT_EQ(rule.action, c.action);
    EXPECT_EQ(rule.destination, c.destination);
    EXPECT_EQ(rule.why.empty(), c.action == NameAction::process || c.action == NameAction::pass_silently);
  }
}

TEST(SuffixOperands, PlanOfAFolderTree) {
  testsupport::TempDir dir;
  const std::string root = (dir.path() / "tree").string();
  dir.write("tree/b", "22");
  dir.write("tree/a.clk", "old");
  dir.write("tree/sub/c", "333");
  dir.write("single", "4444");
  fs::create_symlink(dir.path() / "single", dir.path() / "tree" / "link");
  ASSERT_EQ(::mkfifo((dir.path() / "tree" / "pipe").c_str(), 0600), 0);
  const std::string single = (dir.path() / "single").string();
  const std::string missing = (dir.path() / "missing").string();

  CommandLine line;
  line.command = CliCommand::encrypt;
  line.suffix = ".clk";
  line.recursive = true;
  line.files = {root.c_str(), single.c_str(), missing.c_str()};
  std::ostringstream err;
  const OperandPlan plan = plan_operands(line, err);
  std::vector<std::string> sources;
  for (const PlannedFile& file : plan.files) {
    sources.push_back(fs::path(file.source).lexically_relative(dir.path()).string());
    EXPECT_EQ(file.destination, file.source + ".clk");
  }
  // The missing operand is planned: opening it names what is wrong.
  EXPECT_EQ(sources, (std::vector<std::string>{"tree/b", "tree/sub/c", "single", "missing"}));
  EXPECT_EQ(plan.files[0].size, 2u);
  EXPECT_TRUE(plan.files[0].walked.has_value());
  EXPECT_FALSE(plan.files[2].walked.has_value());
  EXPECT_EQ(plan.skipped, 3);  // a.clk, the link, the fifo
  EXPECT_EQ(plan.failed, 0);
  EXPECT_NE(err.str().find("clkbx: skipping '" + root + "/link': a symbolic link, not followed\n"), std::string::npos);

  // Decrypting the same tree: only a.clk; a folder without --recursive fails.
  line.command = CliCommand::decrypt;
  line.files = {root.c_str()};
  EXPECT_EQ(plan_operands(line, err).files.size(), 1u);
  line.recursive = false;
  const OperandPlan refused = plan_operands(line, err);
  EXPECT_TRUE(refused.files.empty());
  EXPECT_EQ(refused.failed, 1);
}

TEST(SuffixOperands, Summary) {
  EXPECT_EQ(run_summary(1, 0, 2), "1 file done, 0 skipped, 2 failed");
  EXPECT_EQ(run_summary(1000, 3, 0), "1000 files done, 3 skipped, 0 failed");
  EXPECT_EQ(run_summary(2, 0, 0, 1), "2 files done, 0 skipped, 0 failed; 1 does not look like a decrypted file");
  EXPECT_EQ(run_summary(3, 1, 0, 2), "3 files done, 1 skipped, 0 failed; 2 do not look like decrypted files");
}

}  // namespace
