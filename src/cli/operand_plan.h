#pragma once
// The files of a --suffix run, worked out from the operands before any is
// touched: which are processed and under what output name, which are
// skipped with a word, which are passed over and which are refused. Folders
// (with --recursive) are walked whole first, so the outputs the run makes
// are never taken for its inputs; and no output is written over a file the
// run is still to read.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "platform/host/folder_tree.h"
#include "platform/host/output_target.h"

// What becomes of one file, by its name alone.
enum class NameAction : uint8_t {
  process,        // `destination` is its output
  skip_named,     // skipped, and said so (`why`)
  pass_silently,  // not one of the files meant (decrypting, in a folder, without the suffix)
  refuse,         // an error for this file (`why`)
};

struct NameRule {
  NameAction action = NameAction::process;
  std::string destination;
  std::string why;
};

// Encrypting: FILE+SUF, but in a folder a name already ending in SUF is
// skipped. Decrypting: FILE without SUF; a name without it is refused when
// named as an operand and passed over in a folder, as is a name that is the
// suffix alone (nothing would be left of it).
NameRule suffix_rule(std::string_view path, std::string_view suffix, bool encrypting, bool in_folder);

struct PlannedFile {
  std::string source;                        // as messages name it: the operand, and the path below it
  std::string destination;                   // likewise
  std::optional<host::FileIdentity> walked;  // found in a folder: it must still be this file
  uint64_t size = 0;
  std::optional<host::FileIdentity> found;  // the regular file the name reached when planned
  // Another source of the run that is this very file (a hard link, or the
  // same file named twice): wiping either would change what the other reads.
  std::string same_file_as;
  // Where the two are, each a folder and a name in it, so that no path of
  // any length is ever needed. kNoFolder: `source` (or `destination`) is
  // used as given; an output without a folder of its own goes beside its
  // source, in the source's folder.
  std::size_t source_folder = host::kNoFolder;  // in OperandPlan::folders
  std::string source_name{};
  std::size_t output_folder = host::kNoFolder;  // in OperandPlan::outputs
  std::string output_name{};
};

struct OperandPlan {
  std::vector<PlannedFile> files;
  int skipped = 0;           // named on standard error (unless quiet)
  int failed = 0;            // refused, named on standard error
  host::FolderTree folders;  // the folders walked
  host::FolderTree outputs;  // with --output-dir: that folder (the top) and the folders to be made below it
};

// Plans the run, naming on `err` what is skipped or refused. A file whose
// output would replace another source of the run is refused, even with
// --force, as an output over its own source is. With --output-dir, two files
// whose outputs would be one are refused (the later ones), and that folder is
// not walked where it lies inside a walked one.
OperandPlan plan_operands(const CommandLine& line, std::ostream& err);
