#pragma once
// Encrypt or Decrypt one file after the options form: the source is read in
// blocks of 16384 bytes, each block goes through the method's cipher steps in
// the order of work_mode, and is written to the destination, with a trace of
// every block in the "Processing Files" window.
#include <cstdint>
#include <optional>
#include <string>

#include "crypt/file_transform.h"
#include "platform/host/output_target.h"
#include "state/text_sizes.h"

// Both names are upper-cased and trimmed in place; the destination may be
// renamed by the user at the overwrite question. The output is complete or
// absent: it is written to a temporary beside the destination and renamed
// over it only when every byte is written; any failure, and Esc while the
// file is processed, leaves the destination as it was and removes the
// temporary (one that cannot be removed is named in the report). A destination that is the
// source, by its text or as the same file reached through another name, is
// refused with the "Identical File Names" box before anything is opened.
void process_file(PathText& source, PathText& destination, const char* key, uint8_t method);

// Where the output of one Encrypt or Decrypt goes, as the overwrite question
// settled it.
struct OutputChoice {
  // The host path the settled name reaches, resolved once: the file asked
  // about is the one the output replaces. Nothing for a name that reaches none.
  std::optional<std::string> host_path;
  // The identity of the file the user agreed to replace, as it was when the
  // question was asked; nothing when the name was free.
  std::optional<host::FileIdentity> agreed;
};

// Asks before a file named `destination` is replaced: Y agrees to replace
// it (nothing is erased yet: the new file takes its place once complete), N
// lets the user type another name (trimmed and upper-cased in place), Esc
// gives up. A new name that reaches `source` is refused with the "Identical
// File Names" box and the old name comes back. 1 when processing may go on
// (the name is free, or the user agreed to replace its file), 0 after Esc at
// the question. `choice`, when given, receives where the output goes when
// processing may go on.
int confirm_overwrite(PathText& destination, const char* source = nullptr, OutputChoice* choice = nullptr);

// One block's trace in the active window, on a cleared window: its number
// (counted in 64 bits, so no file is too long for it), the names, its size,
// the key as one '*' per character, and the bytes written.
void show_block_trace(const BlockTrace& block, const char* source, const char* destination, const char* key);

// The error boxes of processing; each beeps, names the file and returns the
// key that closed it. A note, when given and not empty, is added below the
// error (a temporary that could not be removed).
uint16_t show_same_names(const char* name);
uint16_t show_write_failed(const char* name, const char* note = nullptr);
uint16_t show_read_failed(const char* name, const char* note = nullptr);
