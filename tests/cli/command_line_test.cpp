// The command line read into its record: which arguments choose the
// command-line face, the record of good lists, and the usage error of bad
// ones (every one of which ends the program with status 2).
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "state/method_names.h"

namespace {

ParsedCommandLine parse(std::vector<const char*> args) {
  args.insert(args.begin(), "clkbx");
  return parse_command_line(static_cast<int>(args.size()), args.data());
}

std::vector<std::string> files_of(const CommandLine& line) { return {line.files.begin(), line.files.end()}; }

TEST(CommandLine, AnArgumentThatBeginsWithADashChoosesIt) {
  const struct {
    std::vector<const char*> args;
    bool wanted;
  } cases[] = {
      {{}, false},
      {{"MY.CNF"}, false},
      {{"./-odd.cnf"}, false},  // the full screen's way to a name that begins with -
      {{"A.CNF", "B.CNF"}, false},
      {{"-h"}, true},
      {{"-odd.cnf"}, true},
      {{"-"}, true},
      {{"--help"}, true},
      {{"in", "-d", "out"}, true},
      {{"MY.CNF", "--"}, true},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), "clkbx");
    EXPECT_EQ(wants_command_line(static_cast<int>(args.size()), args.data()), c.wanted) << args.size();
  }
}

TEST(CommandLine, EncryptWithEveryOptionLongShortAndBundled) {
  const std::vector<std::vector<const char*>> spellings = {
      {"--encrypt", "--method", "3", "--key-file=k.txt", "--config", "x.cnf", "--force", "--quiet", "in", "out"},
      {"-e", "-m", "3", "-k", "k.txt", "--config=x.cnf", "-f", "-q", "in", "out"},
      {"-efqm3", "-kk.txt", "in", "--config", "x.cnf", "out"},
      {"in", "-fqek", "k.txt", "--meth=3", "--conf", "x.cnf", "out"},  // unique prefixes of long names
  };
  for (const auto& args : spellings) {
    const ParsedCommandLine parsed = parse(args);
    SCOPED_TRACE(args[0]);
    ASSERT_EQ(parsed.error, "");
    const CommandLine& line = parsed.line;
    EXPECT_EQ(line.command, CliCommand::encrypt);
    EXPECT_EQ(line.method, 3);
    EXPECT_STREQ(line.key_file, "k.txt");
    EXPECT_STREQ(line.config, "x.cnf");
    EXPECT_TRUE(line.force);
    EXPECT_TRUE(line.quiet);
    EXPECT_EQ(line.key_slot, 0);
    EXPECT_EQ(files_of(line), (std::vector<std::string>{"in", "out"}));
  }
}

TEST(CommandLine, GoodLists) {
  const struct {
    std::vector<const char*> args;
    CliCommand command;
    std::vector<std::string> files;
    int method, key_slot;
  } cases[] = {
      // Options and file names in any order; the defaults left at 0.
      {{"in", "--decrypt", "out"}, CliCommand::decrypt, {"in", "out"}, 0, 0},
      {{"--decrypt", "--key-slot", "10", "a", "b"}, CliCommand::decrypt, {"a", "b"}, 0, 10},
      {{"--decrypt", "--key-slot=c", "a", "b"}, CliCommand::decrypt, {"a", "b"}, 0, 3},
      {{"--encrypt", "--method=5", "--key-slot", "J", "a", "b"}, CliCommand::encrypt, {"a", "b"}, 5, 10},
      // After --, names that begin with dashes are names.
      {{"--encrypt", "--", "--in", "-out"}, CliCommand::encrypt, {"--in", "-out"}, 0, 0},
      {{"--stats", "a", "-", "--", "-b"}, CliCommand::stats, {"a", "-", "-b"}, 0, 0},
      {{"-s", "-", "--json", "-"}, CliCommand::stats, {"-", "-"}, 0, 0},  // "-" alone is an operand
      {{"-dm", "2", "a", "-"}, CliCommand::decrypt, {"a", "-"}, 2, 0},
      {{"-wy", "a", "b", "c"}, CliCommand::wipe, {"a", "b", "c"}, 0, 0},
      {{"--wipe", "--yes", "--", "--yes"}, CliCommand::wipe, {"--yes"}, 0, 0},
      // A flag may be repeated; --help and --version win over what is still to come.
      {{"--stats", "--json", "--json", "f"}, CliCommand::stats, {"f"}, 0, 0},
      {{"--encrypt", "a", "--help"}, CliCommand::help, {}, 0, 0},
      {{"--stats", "--version", "f"}, CliCommand::version, {}, 0, 0},
      {{"-h", "x", "y"}, CliCommand::help, {}, 0, 0},
      {{"-qV"}, CliCommand::version, {}, 0, 0},
      // --config alone starts the full-screen program with that file.
      {{"--config", "MY.CNF"}, CliCommand::full_screen, {}, 0, 0},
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
      {{"--frob=1"}, "unknown option '--frob'"},
      {{"-e", "-x", "a", "b"}, "unknown option '-x'"},
      {{"-fqz", "a", "b"}, "unknown option '-z'"},
      {{"--key", "k", "-e", "a", "b"}, "option '--key' is ambiguous (--key-slot, --key-file)"},
      // A lone argument that is no option list gets a hint to the full screen's file.
      {{"-odd.cnf"},
       "option --output-dir goes only with --encrypt and --decrypt (for a configuration file of that name, write "
       "'./-odd.cnf')"},
      {{"-xdd.cnf"}, "unknown option '-x' (for a configuration file of that name, write './-xdd.cnf')"},
      {{"-e", "-m"}, "option --method needs a value"},
      {{"-e", "a", "b", "-k"}, "option --key-file needs a value"},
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
      {{"-sw", "a"}, "--stats and --wipe cannot be used together"},
      {{"-e", "-m1", "--method=2", "a", "b"}, "option --method given twice"},
      // Options of another command, and key options in conflict.
      {{"--stats", "--force", "f"}, "option --force goes only with --encrypt and --decrypt"},
      {{"--wipe", "--json", "f"}, "option --json goes only with --stats"},
      {{"--encrypt", "--yes", "a", "b"}, "option --yes goes only with --wipe"},
      {{"-ey", "a", "b"}, "option --yes goes only with --wipe"},
      {{"--stats", "--config", "c", "f"}, "option --config goes only with --encrypt and --decrypt, or alone"},
      {{"--quiet"}, "option --quiet goes only with --encrypt, --decrypt, --stats and --wipe"},
      {{"--encrypt", "--key-slot", "1", "--key-file", "k", "a", "b"},
       "--key-slot and --key-file cannot be used together"},
      // Decrypting with a wrong key gives noise that encrypts back to the source.
      {{"-d", "--wipe-source", "a", "b"},
       "--wipe-source goes only with --encrypt: a wrong key cannot be told from the right one, and an encrypted "
       "SOURCE holds nothing secret (rm removes it)"},
      {{"--wipe-source", "-dS", ".enc", "a"},
       "--wipe-source goes only with --encrypt: a wrong key cannot be told from the right one, and an encrypted "
       "SOURCE holds nothing secret (rm removes it)"},
      {{"--stats", "--wipe-source", "a"}, "option --wipe-source goes only with --encrypt"},
      // Operands.
      {{"--encrypt"}, "--encrypt needs SOURCE and DEST"},
      {{"--decrypt", "a"}, "--decrypt needs SOURCE and DEST"},
      {{"--decrypt", "a", "b", "c"}, "--decrypt takes SOURCE and DEST, not 3 file names"},
      {{"-e", "a", "-", "-"}, "--encrypt takes SOURCE and DEST, not 3 file names"},
      {{"--stats"}, "--stats needs at least one FILE"},
      {{"--wipe", "--yes", "--"}, "--wipe needs at least one FILE"},
      {{"--", "f"}, "no command for 'f' (--encrypt, --decrypt, --stats or --wipe)"},
      {{"A.CNF", "-q"}, "option --quiet goes only with --encrypt, --decrypt, --stats and --wipe"},
      {{"--config", "c", "f"}, "no command for 'f' (--encrypt, --decrypt, --stats or --wipe)"},
      // After --, --help is a file name.
      {{"--stats", "--", "--help", "--wipe"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(parse(c.args).error, c.error);
  }
}

// --help lists exactly the parser's options: every one of the table on a line
// of its own with its short name, and no option the table lacks.
TEST(CommandLine, HelpListsExactlyTheOptionsOfTheTable) {
  const std::string help = kUsageText;
  std::set<std::string> in_table;
  for (const OptionRule& rule : kOptions) {
    const std::string name = std::string("--") + rule.name;
    const std::string entry =
        rule.short_name != '\0' ? std::string("\n  -") + rule.short_name + ", " + name : "\n      " + name;
    EXPECT_NE(help.find(entry), std::string::npos) << entry;
    in_table.insert(name);
    if (rule.short_name != '\0') in_table.insert(std::string("-") + rule.short_name);
  }
  // Words of the help that are options: after a blank, "[", "|" or "(".
  const std::regex option_word(R"((^|[\s\[|(])(--?[A-Za-z][a-z-]*))");
  std::set<std::string> in_help;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option_word); it != std::sregex_iterator(); ++it)
    in_help.insert((*it)[2]);
  EXPECT_EQ(in_help, in_table);
  // Every line fits an 80-column terminal without wrapping.
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
}

// The help's method range is a text of its own: it names the methods there are.
TEST(CommandLine, HelpNamesTheMethodsThereAre) {
  EXPECT_NE(std::string(kUsageText).find("method 1-" + std::to_string(kMethodCount) + " "), std::string::npos);
  EXPECT_EQ(parse({"-e", "-m", std::to_string(kMethodCount).c_str(), "a", "b"}).line.method, kMethodCount);
}

}  // namespace
