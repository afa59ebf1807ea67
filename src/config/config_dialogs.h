#pragma once
// Retain and Load&Use: the configuration between memory and a named file.
// Both propose config_file_name and keep the confirmed name, upper-cased.

// Saves work_config under a confirmed name and makes it live; a failed save
// is reported and leaves both copies, and any file of that name, unchanged.
void config_save_dialog();
// Reads a named configuration file into work_config and makes it live. A
// file that opens but is no configuration resets work_config from
// live_config; a file that does not open changes nothing. Failures are
// reported.
void config_load_dialog();
