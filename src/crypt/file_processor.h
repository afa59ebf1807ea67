#pragma once
// Encrypt or Decrypt one file after the options form: the source is read in
// blocks of 16384 bytes, each block goes through the method's cipher steps in
// the order of work_mode, and is written to the destination, with a trace of
// every block in the "Processing Files" window.
#include <cstdint>

#include "state/text_sizes.h"

// Both names are upper-cased and trimmed in place; the destination may be
// renamed by the user at the overwrite question.
void process_file(PathText& source, PathText& destination, const char* key, uint8_t method);
