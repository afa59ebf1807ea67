#pragma once
// The configuration file on disk, as Retain and Load&Use move it.
#include "state/config_record.h"

// Saves the record under `name` so that a failure never damages what is
// there: the image goes to a new temporary file beside the target (through
// a symbolic link, beside the file it names; the link stays), is flushed to
// the disk and only then put in place. The target ends up owner-only (it
// holds the stored keys in the clear). False, with the target untouched and
// no temporary file left, when the name has no file part, names a
// directory, a read-only file, anything but a regular file, a link to
// nothing or another user's file, or when creating, writing, flushing,
// closing or renaming fails.
bool config_store(const char* name, const ConfigRecord& record);

enum class ConfigRead {
  taken,       // the file was a valid configuration: `record` holds it
  invalid,     // it opened but is no configuration: `record` may hold part of it
  not_opened,  // missing, or no regular file: `record` is untouched
};
// What config_read found of a file it did not take: the host's error when
// opening or reading it failed, and its length once it was open.
struct ConfigReadProblem {
  int error = 0;
  int64_t length = -1;
};
// Reads a configuration file straight into `record`.
ConfigRead config_read(const char* name, ConfigRecord& record, ConfigReadProblem* problem = nullptr);
