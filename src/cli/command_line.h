#pragma once
// The command line read into a plain record, through getopt_long: short and
// long options, bundling (-fq), --name=value and --. An argument that begins
// with "-" chooses the command-line face; without one the full-screen program
// starts as it always has, the arguments keeping their meaning there (one:
// the configuration file).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/program_version.h"  // kProgramVersion, for --version

inline constexpr const char* kProgramName = "clkbx";

enum class CliCommand : uint8_t { full_screen, help, version, encrypt, decrypt, stats, wipe };

struct CommandLine {
  CliCommand command = CliCommand::full_screen;
  std::vector<const char*> files;  // operands, host paths exactly as given ("-" among them)
  int method = 0;                  // 1-5; 0 takes the configuration's default
  int key_slot = 0;                // 1-10; 0 for none
  const char* key_file = nullptr;
  const char* config = nullptr;  // nullptr: CLKBX.CNF as the full-screen program finds it
  bool force = false;
  bool quiet = false;
  bool json = false;
  bool yes = false;
  const char* suffix = nullptr;      // -S: every operand is a FILE, its output FILE+SUF (or without SUF)
  bool recursive = false;            // -r: with a suffix, operands may be folders
  bool wipe_source = false;          // the source is wiped once its output is read back and matches
  const char* output_dir = nullptr;  // -o: with a suffix, the outputs go under this folder
  bool no_clobber = false;           // -n: with a suffix, a file whose output exists is skipped
  bool preserve = false;             // -p: DEST keeps SOURCE's times (always so with a suffix)
};

// ---- The options: one table that the parser, --help and the tests read ----

enum class OptionKind : uint8_t { command, flag, value };

// Which commands an option goes with, as bits of CliCommand.
constexpr unsigned command_bit(CliCommand command) { return 1u << static_cast<unsigned>(command); }
inline constexpr unsigned kCryptCommands = command_bit(CliCommand::encrypt) | command_bit(CliCommand::decrypt);
inline constexpr unsigned kFileCommands =
    kCryptCommands | command_bit(CliCommand::stats) | command_bit(CliCommand::wipe);

struct OptionRule {
  const char* name;  // the long name without its dashes
  char short_name;   // '\0' for a long-only option
  OptionKind kind;
  CliCommand command;     // for OptionKind::command
  unsigned applies_to;    // the commands it goes with (not for OptionKind::command)
  const char* described;  // "--json goes only with --stats"
};

inline constexpr std::array<OptionRule, 20> kOptions{{
    {"help", 'h', OptionKind::command, CliCommand::help, 0, ""},
    {"version", 'V', OptionKind::command, CliCommand::version, 0, ""},
    {"encrypt", 'e', OptionKind::command, CliCommand::encrypt, 0, ""},
    {"decrypt", 'd', OptionKind::command, CliCommand::decrypt, 0, ""},
    {"stats", 's', OptionKind::command, CliCommand::stats, 0, ""},
    {"wipe", 'w', OptionKind::command, CliCommand::wipe, 0, ""},
    {"method", 'm', OptionKind::value, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"key-slot", '\0', OptionKind::value, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"key-file", 'k', OptionKind::value, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"config", '\0', OptionKind::value, CliCommand::full_screen, kCryptCommands | command_bit(CliCommand::full_screen),
     "--encrypt and --decrypt, or alone"},
    {"suffix", 'S', OptionKind::value, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"recursive", 'r', OptionKind::flag, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"output-dir", 'o', OptionKind::value, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"no-clobber", 'n', OptionKind::flag, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"preserve", 'p', OptionKind::flag, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"wipe-source", '\0', OptionKind::flag, CliCommand::full_screen, command_bit(CliCommand::encrypt), "--encrypt"},
    {"force", 'f', OptionKind::flag, CliCommand::full_screen, kCryptCommands, "--encrypt and --decrypt"},
    {"quiet", 'q', OptionKind::flag, CliCommand::full_screen, kFileCommands,
     "--encrypt, --decrypt, --stats and --wipe"},
    {"json", '\0', OptionKind::flag, CliCommand::full_screen, command_bit(CliCommand::stats), "--stats"},
    {"yes", 'y', OptionKind::flag, CliCommand::full_screen, command_bit(CliCommand::wipe), "--wipe"},
}};

struct ParsedCommandLine {
  CommandLine line;
  std::string error;  // a usage error, without the "clkbx: " prefix; empty when none
};

// argv[0] is the program. The strings stay argv's: the record points into
// them. argv itself is not reordered.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// True when an argument asks for the command-line face: one that begins with
// "-" ("-" alone included). A configuration file of such a name is given to
// the full screen as ./-NAME.
bool wants_command_line(int argc, const char* const* argv);

// The text of --help, and the hint after a usage error.
extern const char* const kUsageText;
extern const char* const kUsageHint;

// A name as messages show it: quoted as a shell would read it back, with
// every byte that could act on a terminal escaped (see shell_quote.h).
std::string quoted(std::string_view text);
