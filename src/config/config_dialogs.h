#pragma once
// Retain and Load&Use: the configuration between memory and a named file.

// Saves work_config under a confirmed name and makes it live.
void config_save_dialog();
// Reads a named configuration file into work_config and makes it live, or reports it.
void config_load_dialog();
