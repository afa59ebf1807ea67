#pragma once
// --wipe-source: the source goes only once its output is known to give it
// back from the disk. The output and its folder are forced to the disk, its
// cached pages dropped, and it is read back from the device, transformed
// back in memory and compared with the source byte for byte; only when all
// of it matches is the source wiped as --wipe wipes (nine overwrites, then
// deleted, kept when not overwritten in full). Anything else keeps the
// source and names it.
#include <optional>
#include <ostream>
#include <string>

#include "crypt/file_transform.h"
#include "platform/host/output_target.h"

struct CheckedOutput {
  const char* source_name;
  std::optional<host::FileIdentity> source;  // the file that was read
  std::string output_path;                   // where the output was put
  host::FileIdentity output;                 // the output put there
};

// Reads back and compares `output` with `source`, both open at their start:
// true when the output, transformed back with `settings` (the settings it
// was written with), is the source exactly. `error` is set (an errno value)
// when a read failed.
bool output_gives_back_source(dos::File& output, dos::File& source, const TransformSettings& settings, int& error);

// Checks the output and, when it gives back the source, wipes the source.
// True when the source was wiped; otherwise it is named as kept.
bool wipe_checked_source(const CheckedOutput& checked, const TransformSettings& settings, bool quiet,
                         std::ostream& err);
