#include "cli/command_line.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/terminal/shell_quote.h"
#include "state/text_sizes.h"

const char* const kUsageText =
    "Usage: clkbx [CONFIG-FILE]       the full-screen program\n"
    "       clkbx --encrypt [OPTION]... SOURCE DEST\n"
    "       clkbx --decrypt [OPTION]... SOURCE DEST\n"
    "       clkbx --stats [--json] FILE...\n"
    "       clkbx --wipe [--yes] FILE...\n"
    "       clkbx --help | --version\n"
    "\n"
    "Encrypt or decrypt SOURCE into DEST, byte for byte as the full-screen\n"
    "Encrypt and Decrypt do:\n"
    "  --method N       method 1-5 (default: the configuration's default method)\n"
    "  --key-slot N     the configuration's stored key N, 1-10 (or A-J)\n"
    "  --key-file FILE  the first line of FILE is the key\n"
    "                   Without either, the key is asked on the terminal (twice\n"
    "                   when encrypting), or read as one line from standard input\n"
    "                   when there is no terminal. A key is 1 to 40 characters.\n"
    "  --config FILE    configuration file (default CLKBX.CNF in the current\n"
    "                   directory); also starts the full-screen program with it\n"
    "  --force          replace an existing DEST\n"
    "  --quiet          no progress line\n"
    "\n"
    "  --stats          byte statistics of each FILE, as the FileStat screen;\n"
    "    --json         one JSON object per line for each FILE\n"
    "  --wipe           overwrite each FILE nine times, flushed to the disk\n"
    "                   after every pattern, then delete it;\n"
    "    --yes          without asking first\n"
    "\n"
    "  --               every later argument is a file name\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be processed, 2 a usage error.\n";

const char* const kUsageHint = "Try 'clkbx --help' for more information.\n";

namespace {

enum class OptionKind : uint8_t { command, flag, value };

// Which commands an option goes with, as bits of BatchCommand.
constexpr unsigned bit(BatchCommand command) { return 1u << static_cast<unsigned>(command); }
constexpr unsigned kCrypt = bit(BatchCommand::encrypt) | bit(BatchCommand::decrypt);
constexpr unsigned kBatch = kCrypt | bit(BatchCommand::stats) | bit(BatchCommand::wipe);

struct OptionRule {
  std::string_view name;
  OptionKind kind;
  BatchCommand command;  // for OptionKind::command
  unsigned applies_to;   // the commands it goes with
  const char* described; // "--json applies only to --stats"
};

constexpr std::array<OptionRule, 14> kOptions{{
    {"--help", OptionKind::command, BatchCommand::help, 0, ""},
    {"--version", OptionKind::command, BatchCommand::version, 0, ""},
    {"--encrypt", OptionKind::command, BatchCommand::encrypt, 0, ""},
    {"--decrypt", OptionKind::command, BatchCommand::decrypt, 0, ""},
    {"--stats", OptionKind::command, BatchCommand::stats, 0, ""},
    {"--wipe", OptionKind::command, BatchCommand::wipe, 0, ""},
    {"--method", OptionKind::value, BatchCommand::full_screen, kCrypt, "--encrypt and --decrypt"},
    {"--key-slot", OptionKind::value, BatchCommand::full_screen, kCrypt, "--encrypt and --decrypt"},
    {"--key-file", OptionKind::value, BatchCommand::full_screen, kCrypt, "--encrypt and --decrypt"},
    {"--config", OptionKind::value, BatchCommand::full_screen, kCrypt | bit(BatchCommand::full_screen),
     "--encrypt and --decrypt, or alone"},
    {"--force", OptionKind::flag, BatchCommand::full_screen, kCrypt, "--encrypt and --decrypt"},
    {"--quiet", OptionKind::flag, BatchCommand::full_screen, kBatch, "--encrypt, --decrypt, --stats and --wipe"},
    {"--json", OptionKind::flag, BatchCommand::full_screen, bit(BatchCommand::stats), "--stats"},
    {"--yes", OptionKind::flag, BatchCommand::full_screen, bit(BatchCommand::wipe), "--wipe"},
}};

const OptionRule* find_option(std::string_view name) {
  for (const OptionRule& rule : kOptions)
    if (rule.name == name) return &rule;
  return nullptr;
}

// A whole decimal number in [low, high], or nothing.
bool parse_number(const char* text, int low, int high, int& value) {
  const char* end = text + std::strlen(text);
  int parsed = 0;
  const auto [stop, error] = std::from_chars(text, end, parsed);
  if (error != std::errc{} || stop != end || text == end || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// --key-slot takes 1-10, or the letters A-J the screens show the keys under.
bool parse_key_slot(const char* text, int& slot) {
  if (parse_number(text, 1, 10, slot)) return true;
  const char c = text[0];
  if (text[1] != '\0') return false;
  if (c >= 'A' && c <= 'J') slot = c - 'A' + 1;
  else if (c >= 'a' && c <= 'j') slot = c - 'a' + 1;
  else return false;
  return true;
}


// Stores an option's value; an error text for a bad one.
std::string take_value(CommandLine& line, std::string_view name, const char* value) {
  if (name == "--method") {
    if (!parse_number(value, 1, 5, line.method)) return "--method takes a number from 1 to 5, not " + quoted(value);
  } else if (name == "--key-slot") {
    if (!parse_key_slot(value, line.key_slot))
      return "--key-slot takes a number from 1 to 10 (or a letter A-J), not " + quoted(value);
  } else if (name == "--key-file") {
    if (*value == '\0') return "--key-file needs a file name";
    line.key_file = value;
  } else if (name == "--config") {
    if (*value == '\0') return "--config needs a file name";
    if (std::strlen(value) >= kPathTextSize)
      return "the configuration file name is longer than " + std::to_string(kPathTextSize - 1) + " characters";
    line.config = value;
  }
  return "";
}

void set_flag(CommandLine& line, std::string_view name) {
  if (name == "--force") line.force = true;
  else if (name == "--quiet") line.quiet = true;
  else if (name == "--json") line.json = true;
  else if (name == "--yes") line.yes = true;
}

std::string check_operands(const CommandLine& line, std::string_view command_name) {
  const std::size_t count = line.files.size();
  switch (line.command) {
    case BatchCommand::encrypt:
    case BatchCommand::decrypt:
      if (count < 2) return std::string(command_name) + " needs SOURCE and DEST";
      if (count > 2)
        return std::string(command_name) + " takes SOURCE and DEST, not " + std::to_string(count) + " file names";
      return "";
    case BatchCommand::stats:
    case BatchCommand::wipe:
      if (count == 0) return std::string(command_name) + " needs at least one FILE";
      return "";
    case BatchCommand::full_screen:
      if (count > 0) return "no command for " + quoted(line.files[0]) + " (--encrypt, --decrypt, --stats or --wipe)";
      return "";
    case BatchCommand::help:
    case BatchCommand::version:
      return "";
  }
  return "";
}

}  // namespace

bool wants_command_line(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) == 0) return true;
  return false;
}

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CommandLine& line = parsed.line;
  std::string_view command_name;
  // Options seen, so that one given twice is reported (flags may repeat).
  std::array<bool, kOptions.size()> seen{};
  const auto fail = [&parsed](std::string text) {
    parsed.error = std::move(text);
    return parsed;
  };

  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (only_files || std::strncmp(argument, "--", 2) != 0) {
      line.files.push_back(argument);
      continue;
    }
    std::string_view text(argument);
    if (text == "--") {
      only_files = true;
      continue;
    }
    // --name=value is --name value.
    const char* inline_value = nullptr;
    if (const auto equals = text.find('='); equals != std::string_view::npos) {
      inline_value = argument + equals + 1;
      text = text.substr(0, equals);
    }
    const OptionRule* rule = find_option(text);
    if (rule == nullptr) return fail("unknown option " + quoted(text));
    if (inline_value != nullptr && rule->kind != OptionKind::value)
      return fail("option " + std::string(text) + " takes no value");
    auto& was_seen = seen[static_cast<std::size_t>(rule - kOptions.data())];

    switch (rule->kind) {
      case OptionKind::command:
        // --help and --version answer at once, whatever else is given.
        if (rule->command == BatchCommand::help || rule->command == BatchCommand::version) {
          parsed.line = CommandLine{};
          parsed.line.command = rule->command;
          return parsed;
        }
        if (line.command == rule->command) return fail("option " + std::string(text) + " given twice");
        if (line.command != BatchCommand::full_screen)
          return fail(std::string(command_name) + " and " + std::string(text) + " cannot be used together");
        line.command = rule->command;
        command_name = rule->name;
        break;
      case OptionKind::flag:
        set_flag(line, text);
        break;
      case OptionKind::value: {
        if (was_seen) return fail("option " + std::string(text) + " given twice");
        const char* value = inline_value;
        if (value == nullptr) {
          if (i + 1 >= argc) return fail("option " + std::string(text) + " needs a value");
          value = argv[++i];
        }
        if (std::string error = take_value(line, text, value); !error.empty()) return fail(std::move(error));
        break;
      }
    }
    was_seen = true;
  }

  for (std::size_t k = 0; k < kOptions.size(); ++k) {
    const OptionRule& rule = kOptions[k];
    if (seen[k] && rule.kind != OptionKind::command && (rule.applies_to & bit(line.command)) == 0)
      return fail("option " + std::string(rule.name) + " goes only with " + rule.described);
  }
  if (line.key_slot != 0 && line.key_file != nullptr)
    return fail("--key-slot and --key-file cannot be used together");
  if (std::string error = check_operands(line, command_name); !error.empty()) return fail(std::move(error));
  return parsed;
}

std::string quoted(std::string_view text) { return shell_quoted(text); }
