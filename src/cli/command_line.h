#pragma once
// The command line read into a plain record. Arguments that begin with "--"
// are options; with none the full-screen program starts as it always has,
// the arguments keeping their meaning there (one: the configuration file).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kProgramName = "clkbx";
inline constexpr const char* kProgramVersion = "1.1";

enum class BatchCommand : uint8_t { full_screen, help, version, encrypt, decrypt, stats, wipe };

struct CommandLine {
  BatchCommand command = BatchCommand::full_screen;
  std::vector<const char*> files;  // operands, host paths exactly as given
  int method = 0;                  // 1-5; 0 takes the configuration's default
  int key_slot = 0;                // 1-10; 0 for none
  const char* key_file = nullptr;
  const char* config = nullptr;    // nullptr: CLKBX.CNF as the full-screen program finds it
  bool force = false;
  bool quiet = false;
  bool json = false;
  bool yes = false;
};

struct ParsedCommandLine {
  CommandLine line;
  std::string error;  // a usage error, without the "clkbx: " prefix; empty when none
};

// argv[0] is the program. The strings stay argv's: the record points into it.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// True when an argument asks for the command-line face (it begins with "--").
bool wants_command_line(int argc, const char* const* argv);

// The text of --help, and the hint after a usage error.
extern const char* const kUsageText;
extern const char* const kUsageHint;

// A name as messages show it: quoted as a shell would read it back, with
// every byte that could act on a terminal escaped (see shell_quote.h).
std::string quoted(std::string_view text);
