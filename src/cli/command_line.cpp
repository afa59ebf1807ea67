/*
 * Turns argv into a CommandLine record for the command-line face and reports the first usage error
 * as a message. getopt_long does the scanning, using a long-option table and a short-option string
 * that are both built at compile time from kOptions, so each option answers with one code however
 * it is spelled. read_arguments hands each option to take_option, which records it and marks it
 * seen. parse_command_line then runs check_combination and check_operands, keeping only the first
 * error. --help and --version cut this short: they reset the record and skip every later check.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <charconv>
#include <cstring>

#include "platform/host/shell_quote.h"
#include "state/method_names.h"
#include "state/text_sizes.h"

// The option descriptions here are a separate text from kOptions, so a new or changed option has
// to be written into both.
const char* const kUsageText =
    "Usage: clkbx [CONFIG-FILE]        the full-screen program\n"
    "       clkbx -e|-d [OPTION]... SOURCE|- DEST|-\n"
    "       clkbx -e|-d -S SUF [-r] [-o DIR] [OPTION]... FILE...\n"
    "       clkbx -s [--json] [-q] FILE|-...\n"
    "       clkbx -w [-y] [-q] FILE...\n"
    "       clkbx -h | -V\n"
    "\n"
    "  -e, --encrypt        encrypt SOURCE into DEST\n"
    "  -d, --decrypt        decrypt SOURCE into DEST; both write the bytes that\n"
    "                       the full-screen Encrypt and Decrypt write\n"
    "  -m, --method=N       method 1-5 (default: the configuration's default method)\n"
    "      --key-slot=N     the configuration's stored key N, 1-10 (or A-J)\n"
    "  -k, --key-file=FILE  the first line of FILE is the key; '-' reads it from\n"
    "                       standard input\n"
    "                       Without either, the key is asked on the terminal\n"
    "                       (twice when encrypting), or read as one line from\n"
    "                       standard input when there is no terminal. A key is\n"
    "                       1 to 40 characters.\n"
    "      --config=FILE    configuration file (default CLKBX.CNF in the current\n"
    "                       directory); alone, starts the full screen with it\n"
    "  -S, --suffix=SUF     every operand is a FILE: encrypting writes FILE+SUF\n"
    "                       beside it, decrypting needs FILE to end in SUF and\n"
    "                       writes the name without it; the key is asked once;\n"
    "                       an output over another FILE of the run is refused,\n"
    "                       even with --force\n"
    "  -r, --recursive      with --suffix, a FILE may be a folder, walked in name\n"
    "                       order to any depth (links and special files skipped\n"
    "                       and named)\n"
    "  -o, --output-dir=DIR with --suffix, the outputs go under DIR: a FILE's\n"
    "                       straight into it, a folder's files at their path\n"
    "                       below the folder (folders made as needed); DIR is\n"
    "                       made if missing and never walked itself\n"
    "  -n, --no-clobber     with --suffix, skip (and count as skipped) a file\n"
    "                       whose output exists, so a run can be repeated\n"
    "  -p, --preserve       DEST gets SOURCE's modification and access times\n"
    "                       (always so with --suffix)\n"
    "      --wipe-source    with --encrypt: once each DEST is complete, force it\n"
    "                       and its folder to the disk, read it back from the\n"
    "                       disk (not the cache), decrypt it in memory and\n"
    "                       compare it with SOURCE; only when every byte\n"
    "                       matches, wipe SOURCE as --wipe does. A FILE that is\n"
    "                       another FILE of the run under a second name (a\n"
    "                       hard link) is encrypted under both, kept and named\n"
    "  -f, --force          replace an existing DEST\n"
    "  -q, --quiet          no progress line; with --suffix only errors and the\n"
    "                       closing line (skipped files counted, not named)\n"
    "\n"
    "  -s, --stats          byte statistics of each FILE, as the FileStat screen\n"
    "      --json           one JSON object per line for each FILE\n"
    "  -w, --wipe           overwrite each FILE nine times, flushed to the disk\n"
    "                       after every pattern, then delete it\n"
    "  -y, --yes            wipe without asking first\n"
    "\n"
    "  -h, --help           this text\n"
    "  -V, --version        the program's name and version\n"
    "  --                   every later argument is a file name\n"
    "\n"
    "A SOURCE or FILE of '-' is standard input and a DEST of '-' standard output;\n"
    "a pipe or fifo SOURCE is read as it comes, and a device, fifo or pipe DEST is\n"
    "written into, never replaced. Encrypted output is not written to a terminal.\n"
    "With '-' as SOURCE the key comes from --key-file, --key-slot or the terminal.\n"
    "A new DEST gets the permission bits of SOURCE less the umask. A DEST that is\n"
    "a symbolic link is followed only when it is the user's own or its folder\n"
    "owner's (for root: its own); in a walk, never.\n"
    "\n"
    "Any argument that begins with '-' chooses this command line; a configuration\n"
    "file whose name does is given to the full-screen program as ./-NAME.\n"
    "With --suffix a failing file does not stop the others, and a run of more than\n"
    "one file ends with a line of how many were done, skipped and failed (and,\n"
    "after SIGINT, SIGTERM or SIGHUP, not reached), and every output keeps its\n"
    "source's times. A key typed twice that differs is asked again, three times.\n"
    "Nothing checks a key, but a decrypt whose output does not look like a file\n"
    "(text, a known file type, ordered data) is named on standard error as\n"
    "\"wrong key or method?\" with the method and where it came from; the output\n"
    "and exit status stay. A hint only: random, compressed or short files can\n"
    "decrypt wrongly without it.\n"
    "Exit status: 0 done, 1 a file could not be processed, 2 a usage error.\n"
    "\n"
    "The manual page, 'man clkbx', gives every rule; the README and the design\n"
    "documents are installed in /usr/share/doc/clkbx/.\n";

const char* const kUsageHint = "Try 'clkbx --help' for more information.\n";

namespace {

// getopt_long's tables, made from kOptions. Every option answers with the
// code kFirstCode + its index in kOptions, whichever of its names is used.
constexpr int kFirstCode = 256;
constexpr int kOperandCode = 1;  // an operand, returned in place ("-" optstring)

// Each long entry has a null flag pointer, so getopt_long returns the val field: kFirstCode plus
// the option's index. Starting at 256 keeps these codes clear of every short option character.
constexpr auto kLongOptions = [] {
  std::array<option, kOptions.size() + 1> table{};
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    table[i] = {kOptions[i].name, kOptions[i].kind == OptionKind::value ? required_argument : no_argument, nullptr,
                kFirstCode + static_cast<int>(i)};
  return table;  // ends with the all-zero entry
}();

// "-:" first: operands come back in order as code 1 (whatever
// POSIXLY_CORRECT says), and a missing value as ':' rather than '?'.
constexpr auto kShortOptions = [] {
  // Room for "-:", at most two characters per option (the name and its ':') and a NUL. Long-only
  // options add nothing, so the unused tail stays zero and ends the string.
  std::array<char, 2 + 2 * kOptions.size() + 1> text{};
  std::size_t at = 0;
  text[at++] = '-';
  text[at++] = ':';
  for (const OptionRule& rule : kOptions) {
    if (rule.short_name == '\0') continue;
    text[at++] = rule.short_name;
    if (rule.kind == OptionKind::value) text[at++] = ':';
  }
  return text;
}();

std::string long_name(const OptionRule& rule) { return std::string("--") + rule.name; }

// "--encrypt" for CliCommand::encrypt.
std::string command_name(CliCommand command) {
  // Returns empty for full_screen, which has no option of its own.
  for (const OptionRule& rule : kOptions)
    if (rule.kind == OptionKind::command && rule.command == command) return long_name(rule);
  return "";
}

// The index in kOptions of a getopt code: a long option's code or a short name.
int option_index(int code) {
  // A code from kFirstCode up maps straight back by subtraction, e.g. 258 to index 2 (encrypt). A
  // smaller code is matched against the short names, e.g. 'e' also gives 2. The code != 0 test
  // keeps long-only options, whose short name is '\0', from matching.
  if (code >= kFirstCode && code < kFirstCode + static_cast<int>(kOptions.size())) return code - kFirstCode;
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (code != 0 && kOptions[i].short_name == code) return static_cast<int>(i);
  return -1;
}

// A whole decimal number in [low, high], or nothing.
bool parse_number(const char* text, int low, int high, int& value) {
  const char* end = text + std::strlen(text);
  int parsed = 0;
  const auto [stop, error] = std::from_chars(text, end, parsed);
  // stop != end refuses trailing text such as "3x", and text == end refuses an empty value.
  // from_chars itself refuses a '+' sign, leading spaces and values beyond int. value is left
  // untouched on failure.
  if (error != std::errc{} || stop != end || text == end || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// --key-slot takes 1-10, or the letters A-J the screens show the keys under.
bool parse_key_slot(const char* text, int& slot) {
  if (parse_number(text, 1, 10, slot)) return true;
  const char c = text[0];
  // A letter must stand alone: "B" gives 2 and "j" gives 10, while "0" and "AB" are refused.
  if (c == '\0' || text[1] != '\0') return false;
  if (c >= 'A' && c <= 'J')
    slot = c - 'A' + 1;
  else if (c >= 'a' && c <= 'j')
    slot = c - 'a' + 1;
  else
    return false;
  return true;
}

// Stores an option's value; an error text for a bad one.
std::string take_value(CommandLine& line, std::string_view name, const char* value) {
  // The value is chosen by long name, so -m 3 and --method=3 end the same way. An empty return
  // means the value was stored.
  if (name == "method") {
    if (!parse_number(value, 1, kMethodCount, line.method))
      return "--method takes a number from 1 to " + std::to_string(kMethodCount) + ", not " + quoted(value);
  } else if (name == "key-slot") {
    if (!parse_key_slot(value, line.key_slot))
      return "--key-slot takes a number from 1 to 10 (or a letter A-J), not " + quoted(value);
  } else if (name == "key-file") {
    if (*value == '\0') return "--key-file needs a file name";
    line.key_file = value;
  } else if (name == "suffix") {
    if (*value == '\0') return "--suffix needs a suffix";
    // The suffix is appended to FILE to name the output beside it, so a '/' would put that output
    // in another folder.
    if (std::strchr(value, '/') != nullptr) return "--suffix cannot hold '/', not " + quoted(value);
    line.suffix = value;
  } else if (name == "output-dir") {
    if (*value == '\0') return "--output-dir needs a folder name";
    line.output_dir = value;
  } else if (name == "config") {
    if (*value == '\0') return "--config needs a file name";
    // A name of kPathTextSize characters or more is refused. The message gives the longest
    // accepted length, which is one less.
    if (std::strlen(value) >= kPathTextSize)
      return "the configuration file name is longer than " + std::to_string(kPathTextSize - 1) + " characters";
    line.config = value;
  }
  return "";
}

void set_flag(CommandLine& line, std::string_view name) {
  // A flag may be given again with no effect, and a name not listed here sets nothing.
  if (name == "force")
    line.force = true;
  else if (name == "quiet")
    line.quiet = true;
  else if (name == "json")
    line.json = true;
  else if (name == "yes")
    line.yes = true;
  else if (name == "recursive")
    line.recursive = true;
  else if (name == "wipe-source")
    line.wipe_source = true;
  else if (name == "no-clobber")
    line.no_clobber = true;
  else if (name == "preserve")
    line.preserve = true;
}

// What getopt_long refused: `code` is '?' or ':', `word` the argument it was
// reading (a bundle of short options, or one long option).
std::string refusal(int code, const char* word) {
  // optopt holds the failing short option's character, or, for a known long option, its code from
  // kLongOptions. option_index turns either one into the option, so the error can name it by its
  // long name. An unknown long option leaves optopt at 0.
  const int index = option_index(optopt);
  if (index >= 0) {
    const std::string name = long_name(kOptions[static_cast<std::size_t>(index)]);
    return "option " + name + (code == ':' ? " needs a value" : " takes no value");
  }
  // An unknown short option, such as -x in -fx, is named on its own rather than as the whole
  // bundle.
  if (optopt != 0) return "unknown option " + quoted(std::string("-") + static_cast<char>(optopt));
  // A long option: unknown, or a prefix of more than one.
  std::string_view text(word);
  // The raw argument still has its dashes and any value. Cutting at '=' turns "--k=3" into "--k",
  // which is a prefix of both --key-slot and --key-file, so it is reported as ambiguous with both
  // listed.
  text = text.substr(0, text.find('='));
  std::string candidates;
  for (const OptionRule& rule : kOptions)
    if (long_name(rule).starts_with(text)) candidates += (candidates.empty() ? "" : ", ") + long_name(rule);
  if (candidates.find(',') != std::string::npos) return "option " + quoted(text) + " is ambiguous (" + candidates + ")";
  return "unknown option " + quoted(text);
}

// The parse under way: the record and the options seen so far, so that a
// value option or a command given twice is reported (flags may repeat).
struct Parse {
  ParsedCommandLine parsed;
  // Indexed like kOptions. check_combination also reads it to find options that do not fit the
  // command.
  std::array<bool, kOptions.size()> seen{};
  bool answered = false;  // --help or --version: the rest is not looked at
};

// Takes one option found by getopt_long; false after a usage error.
bool take_option(Parse& parse, const OptionRule& rule, const char* value) {
  CommandLine& line = parse.parsed.line;
  // rule must be an element of kOptions, because its position gives the seen slot.
  auto& was_seen = parse.seen[static_cast<std::size_t>(&rule - kOptions.data())];
  switch (rule.kind) {
    case OptionKind::command:
      // --help and --version answer at once, whatever else is given.
      if (rule.command == CliCommand::help || rule.command == CliCommand::version) {
        // The record is reset, so options read before --help or --version do not count. answered
        // stops read_arguments from taking more.
        line = CommandLine{};
        line.command = rule.command;
        parse.answered = true;
        return true;
      }
      // The same command twice, e.g. -e -e, is an error. So is a second command: -e -d gives
      // "--encrypt and --decrypt cannot be used together". Only a record still at full_screen may
      // take a command.
      if (line.command == rule.command) {
        parse.parsed.error = "option " + long_name(rule) + " given twice";
        return false;
      }
      if (line.command != CliCommand::full_screen) {
        parse.parsed.error = command_name(line.command) + " and " + long_name(rule) + " cannot be used together";
        return false;
      }
      line.command = rule.command;
      break;
    case OptionKind::flag: set_flag(line, rule.name); break;
    case OptionKind::value:
      // Value options may not repeat, so an earlier value is never silently replaced.
      if (was_seen) {
        parse.parsed.error = "option " + long_name(rule) + " given twice";
        return false;
      }
      parse.parsed.error = take_value(line, rule.name, value);
      if (!parse.parsed.error.empty()) return false;
      break;
  }
  // Flags are marked seen too, even though repeats are allowed, so check_combination can still
  // test them against the command.
  was_seen = true;
  return true;
}

// Options given that do not go with the command, and the key options together.
std::string check_combination(const Parse& parse) {
  const CommandLine& line = parse.parsed.line;
  // Decrypting with a wrong key gives noise that encrypts back to the source
  // exactly: the read-back would pass and the only copy would go. And an
  // encrypted file holds nothing to wipe.
  if (line.wipe_source && line.command == CliCommand::decrypt)
    return "--wipe-source goes only with --encrypt: a wrong key cannot be told from the right one, and an "
           "encrypted SOURCE holds nothing secret (rm removes it)";
  // Each option given must have the command's bit in applies_to. For example, --json with -e fails
  // because it carries only the stats bit, giving "option --json goes only with --stats". --config
  // passes without a command because its mask holds the full_screen bit. The --wipe-source check
  // above comes first so that its longer reason wins over this message.
  for (std::size_t k = 0; k < kOptions.size(); ++k) {
    const OptionRule& rule = kOptions[k];
    if (parse.seen[k] && rule.kind != OptionKind::command && (rule.applies_to & command_bit(line.command)) == 0)
      return "option " + long_name(rule) + " goes only with " + rule.described;
  }
  if (line.key_slot != 0 && line.key_file != nullptr) return "--key-slot and --key-file cannot be used together";
  // These pairings are checked after the table, so -r with --stats gets the table's message. Only
  // crypt commands reach this point, and for them the suffix decides.
  if (line.recursive && line.suffix == nullptr) return "--recursive goes only with --suffix";
  if (line.output_dir != nullptr && line.suffix == nullptr) return "--output-dir goes only with --suffix";
  if (line.no_clobber && line.suffix == nullptr) return "--no-clobber goes only with --suffix";
  if (line.no_clobber && line.force) return "--no-clobber and --force cannot be used together";
  return "";
}

// The operands of --encrypt and --decrypt with --suffix, --wipe-source and "-k -".
std::string check_crypt_operands(const CommandLine& line, const std::string& name) {
  const bool key_from_input = line.key_file != nullptr && std::strcmp(line.key_file, "-") == 0;
  if (line.suffix != nullptr) {
    // With --suffix, any number of operands from one up is accepted, but none may be "-", since
    // standard input has no name to add a suffix to.
    if (line.files.empty()) return name + " needs at least one FILE";
    for (const char* file : line.files)
      if (std::strcmp(file, "-") == 0) return "with --suffix every operand is a FILE; '-' cannot take a suffix";
    return "";
  }
  const std::size_t count = line.files.size();
  // Without --suffix there must be exactly two operands, SOURCE then DEST.
  if (count < 2) return name + " needs SOURCE and DEST";
  if (count > 2) return name + " takes SOURCE and DEST, not " + std::to_string(count) + " file names";
  const bool source_is_input = std::strcmp(line.files[0], "-") == 0;
  // "-k -" and a SOURCE of "-" would both read standard input.
  if (key_from_input && source_is_input) return "--key-file - reads the key from standard input, which is SOURCE";
  if (line.wipe_source && source_is_input) return "--wipe-source cannot wipe standard input";
  if (line.wipe_source && std::strcmp(line.files[1], "-") == 0)
    return "--wipe-source reads DEST back, which standard output cannot be";
  return "";
}

std::string check_operands(const CommandLine& line) {
  const std::size_t count = line.files.size();
  const std::string name = command_name(line.command);
  switch (line.command) {
    case CliCommand::encrypt:
    case CliCommand::decrypt: return check_crypt_operands(line, name);
    case CliCommand::stats:
    case CliCommand::wipe:
      if (count == 0) return name + " needs at least one FILE";
      return "";
    case CliCommand::full_screen:
      // Reached when a full-screen option such as --config came with an operand. The error names
      // the first operand.
      if (count > 0) return "no command for " + quoted(line.files[0]) + " (--encrypt, --decrypt, --stats or --wipe)";
      return "";
    case CliCommand::help:
    case CliCommand::version: return "";
  }
  return "";
}

// Runs getopt_long over a copy of argv (it may reorder what it is given).
void read_arguments(Parse& parse, int argc, const char* const* argv) {
  std::vector<char*> words;
  for (int i = 0; i < argc; ++i) words.push_back(const_cast<char*>(argv[i]));  // getopt only reads the strings
  words.push_back(nullptr);
  optind = 0;  // a fresh start, for a second parse in one process
  opterr = 0;  // the messages are ours
  for (;;) {
    // optind is 0 before the first call, which means argv[1]. Inside a bundle such as -fx, optind
    // stays on that argument until the bundle is done, so before is the argument getopt_long was
    // reading when it fails.
    const int before = optind == 0 ? 1 : optind;
    const int code = getopt_long(argc, words.data(), kShortOptions.data(), kLongOptions.data(), nullptr);
    if (code == -1) break;
    // The leading '-' makes getopt_long return each operand in place as code 1, with optarg
    // pointing at it, so files keep their command-line order.
    if (code == kOperandCode) {
      parse.parsed.line.files.push_back(optarg);
      continue;
    }
    // '?' means an unknown option or a value given to a flag. ':' means a missing value, because
    // of the ':' after '-'.
    if (code == '?' || code == ':') {
      parse.parsed.error = refusal(code, words[static_cast<std::size_t>(before)]);
      return;
    }
    const OptionRule& rule = kOptions[static_cast<std::size_t>(option_index(code))];
    // Stops at the first refused option, leaving its message in place, or once --help or --version
    // has answered.
    if (!take_option(parse, rule, optarg) || parse.answered) return;
  }
  // After "--", every argument is an operand.
  for (int i = optind; i < argc; ++i) parse.parsed.line.files.push_back(argv[i]);
}

}  // namespace

bool wants_command_line(int argc, const char* const* argv) {
  // argv[0] is skipped. "-" alone counts, so "clkbx -" takes the command-line face and then fails
  // for want of a command.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] == '-') return true;
  return false;
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  Parse parse;
  read_arguments(parse, argc, argv);
  std::string& error = parse.parsed.error;
  // An answered --help or --version returns before any check, so "clkbx -h junk" still yields the
  // help command with no error.
  if (parse.answered) return parse.parsed;
  // Each check runs only while no error is set, so only the first error is reported.
  if (error.empty()) error = check_combination(parse);
  if (error.empty()) error = check_operands(parse.parsed.line);
  // A lone "-odd.cnf" was most likely meant as the full screen's configuration file.
  // ("-odd.cnf" reads as -o with the value "dd.cnf", without a command.)
  const bool no_option_list =
      error.starts_with("unknown option") || error.find(" goes only with ") != std::string::npos;
  // The hint is added only for a single argument that starts with one dash and is longer than two
  // characters. "-odd.cnf" parses as -o with "dd.cnf" and then fails as --output-dir without a
  // crypt command, so it gets the hint. "-e" and "--bad" get none.
  if (no_option_list && argc == 2 && argv[1][1] != '-' && std::strlen(argv[1]) > 2)
    error += " (for a configuration file of that name, write " + quoted(std::string("./") + argv[1]) + ")";
  return parse.parsed;
}

std::string quoted(std::string_view text) { return host::shell_quoted(text); }
