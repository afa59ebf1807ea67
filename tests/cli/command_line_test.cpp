// The command line read into its record: which arguments choose the
// command-line face, the record of good lists, and the usage error of bad
// ones (every one of which ends the program with status 2).
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ParsedCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "clkbx");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

std::vector<std::string> files_of(const CommandLine& line) { return {line.files.begin(), line.files.end()}; }

TEST(CommandLine, OnlyArgumentsThatBeginWithTwoDashesChooseIt) {
  const struct {
    std::vector<const char*> args;
    bool wanted;
  } cases[] = {
      {{}, false},
      {{"MY.CNF"}, false},
      {{"-h"}, false},  // a configuration file of that name, as ever
      {{"A.CNF", "B.CNF"}, false},
      {{"--help"}, true},
      {{"MY.CNF", "--"}, true},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "clkbx");
    EXPECT_EQ(wants_command_line(static_cast<int>(args.size()), args.data()), c.wanted) << args.size();
  }
}

TEST(CommandLine, EncryptWithEveryOption) {
  const ParsedCommandLine parsed = parse({"--encrypt", "--method", "3", "--key-file=k.txt", "--config", "x.cnf",
                                          "--force", "--quiet", "in", "out"});
  ASSERT_EQ(parsed.error, "");
  const CommandLine& line = parsed.line;
  EXPECT_EQ(line.command, BatchCommand::encrypt);
  EXPECT_EQ(line.method, 3);
  EXPECT_STREQ(line.key_file, "k.txt");
  EXPECT_STREQ(line.config, "x.cnf");
  EXPECT_TRUE(line.force);
  EXPECT_TRUE(line.quiet);
  EXPECT_EQ(line.key_slot, 0);
  EXPECT_EQ(files_of(line), (std::vector<std::string>{"in", "out"}));
}

TEST(CommandLine, GoodLists) {
  const struct {
    std::vector<const char*> args;
    BatchCommand command;
    std::vector<std::string> files;
    int method, key_slot;
  } cases[] = {
      // Options and file names in any order; the defaults left at 0.
      {{"in", "--decrypt", "out"}, BatchCommand::decrypt, {"in", "out"}, 0, 0},
      {{"--decrypt", "--key-slot", "10", "a", "b"}, BatchCommand::decrypt, {"a", "b"}, 0, 10},
      {{"--decrypt", "--key-slot=c", "a", "b"}, BatchCommand::decrypt, {"a", "b"}, 0, 3},
      {{"--encrypt", "--method=5", "--key-slot", "J", "a", "b"}, BatchCommand::encrypt, {"a", "b"}, 5, 10},
      // After --, names that begin with dashes are names.
      {{"--encrypt", "--", "--in", "-out"}, BatchCommand::encrypt, {"--in", "-out"}, 0, 0},
      {{"--stats", "a", "-", "-b"}, BatchCommand::stats, {"a", "-", "-b"}, 0, 0},
      {{"--wipe", "--yes", "--", "--yes"}, BatchCommand::wipe, {"--yes"}, 0, 0},
      // A flag may be repeated; --help and --version win over what is still to come.
      {{"--stats", "--json", "--json", "f"}, BatchCommand::stats, {"f"}, 0, 0},
      {{"--encrypt", "a", "--help"}, BatchCommand::help, {}, 0, 0},
      {{"--stats", "--version", "f"}, BatchCommand::version, {}, 0, 0},
      // --config alone starts the full-screen program with that file.
      {{"--config", "MY.CNF"}, BatchCommand::full_screen, {}, 0, 0},
  };
  for (const auto& c : cases) {
    const ParsedCommandLine parsed = parse(c.args);
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.line.command, c.command);
    EXPECT_EQ(files_of(parsed.line), c.files);
    EXPECT_EQ(parsed.line.method, c.method);
    EXPECT_EQ(parsed.line.key_slot, c.key_slot);
  }
}

TEST(CommandLine, UsageErrors) {
  const std::string long_name(100, 'c');
  const struct {
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"--encrypt", "--method"}, "option --method needs a value"},
      {{"--encrypt", "--method", "6", "a", "b"}, "--method takes a number from 1 to 5, not '6'"},
      {{"--encrypt", "--method", "2x", "a", "b"}, "--method takes a number from 1 to 5, not '2x'"},
      {{"--encrypt", "--method=", "a", "b"}, "--method takes a number from 1 to 5, not ''"},
      {{"--encrypt", "--key-slot", "0", "a", "b"}, "--key-slot takes a number from 1 to 10 (or a letter A-J), not '0'"},
      {{"--encrypt", "--key-slot", "K", "a", "b"}, "--key-slot takes a number from 1 to 10 (or a letter A-J), not 'K'"},
      {{"--encrypt", "--key-file", "", "a", "b"}, "--key-file needs a file name"},
      {{"--encrypt", "--config", long_name.c_str(), "a", "b"},
       "the configuration file name is longer than 99 characters"},
      {{"--encrypt", "--force=yes", "a", "b"}, "option --force takes no value"},
      // Given twice.
      {{"--encrypt", "--method", "1", "--method", "1", "a", "b"}, "option --method given twice"},
      {{"--encrypt", "--key-file", "k", "--key-file=k", "a", "b"}, "option --key-file given twice"},
      {{"--stats", "--stats", "f"}, "option --stats given twice"},
      {{"--encrypt", "--decrypt", "a", "b"}, "--encrypt and --decrypt cannot be used together"},
      // Options of another command, and key options in conflict.
      {{"--stats", "--force", "f"}, "option --force goes only with --encrypt and --decrypt"},
      {{"--wipe", "--json", "f"}, "option --json goes only with --stats"},
      {{"--encrypt", "--yes", "a", "b"}, "option --yes goes only with --wipe"},
      {{"--stats", "--config", "c", "f"}, "option --config goes only with --encrypt and --decrypt, or alone"},
      {{"--quiet"}, "option --quiet goes only with --encrypt, --decrypt, --stats and --wipe"},
      {{"--encrypt", "--key-slot", "1", "--key-file", "k", "a", "b"},
       "--key-slot and --key-file cannot be used together"},
      // Operands.
      {{"--encrypt"}, "--encrypt needs SOURCE and DEST"},
      {{"--decrypt", "a"}, "--decrypt needs SOURCE and DEST"},
      {{"--decrypt", "a", "b", "c"}, "--decrypt takes SOURCE and DEST, not 3 file names"},
      {{"--stats"}, "--stats needs at least one FILE"},
      {{"--wipe", "--yes", "--"}, "--wipe needs at least one FILE"},
      {{"--", "f"}, "no command for 'f' (--encrypt, --decrypt, --stats or --wipe)"},
      {{"--config", "c", "f"}, "no command for 'f' (--encrypt, --decrypt, --stats or --wipe)"},
      // After --, --help is a file name.
      {{"--stats", "--", "--help", "--wipe"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse(c.args).error, c.error);
  }
}

}  // namespace
