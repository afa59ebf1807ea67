#pragma once
// Sources and destinations that are streams rather than files: standard
// input and output (named "-"), pipes and fifos (a shell's <(...), a name
// such as /dev/stdin that reaches a pipe), and character devices as
// destinations. A stream has no length and cannot be replaced: it is read
// as it comes and written into as it stands.
#include <csignal>

#include "platform/dos/dos_files.h"
#include "platform/host/host_files.h"

namespace host {

// The operand that names standard input (as a source) or standard output
// (as a destination).
bool is_standard_stream_name(const char* path) noexcept;

// A source: "-" is standard input (whatever it is), any other name an
// existing regular file, fifo or pipe. A fifo is opened as cat opens one:
// the open waits for a writer, so the data is not taken to end before any
// writer came. A directory, a device or a socket is refused.
Opened open_source(const char* path) noexcept;

// True for a name that is, or leads through links to, an entry of the
// process's own descriptor folder (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
// it means that descriptor, whatever it has open.
bool is_descriptor_name(const char* path) noexcept;

// True when `path` is "-", a descriptor name, or reaches (through any
// links) a character device, a fifo, a pipe or a socket: an output that is
// written into, never made, replaced or renamed. A regular file reached by
// any other name is a file, even the one standard output has open.
bool is_stream_destination(const char* path) noexcept;

// True when a source and a destination ("-" being standard input and
// output) reach the same pipe or fifo: the run would read what it writes,
// or wait for itself for ever.
bool same_pipe(const char* source, const char* destination) noexcept;

// Opens such a destination for writing, without creating or emptying
// anything. "-" is standard output and a descriptor name that descriptor,
// used as it stands (a redirection's position kept). Any other name that
// reaches a regular file by the time it is opened (swapped since it was
// checked) is refused, as that file would be written in place.
Opened open_stream_destination(const char* path) noexcept;

// What an open handle has open.
bool is_regular_file(const dos::File& file) noexcept;
// A regular file whose writes land where they are put, in any order: not
// opened for appending (as `>> FILE` opens standard output), where a write at
// a given position would go to the end instead, and on a known local file
// system of the kind that makes unnamed files (ext2/3/4, XFS, Btrfs, tmpfs,
// F2FS, bcachefs). Elsewhere (FAT, FUSE, network file systems, anything not
// known) a write past the file's end, leaving a gap for an earlier one to
// fill, is not trusted: some such file systems mishandle it, and the output
// goes in order.
bool writes_in_place(const dos::File& file) noexcept;
bool is_terminal_file(const dos::File& file) noexcept;
// True when the handle has open what standard input has open (a pipe
// reached as /dev/stdin, say), by device and inode.
bool is_standard_input(const dos::File& file) noexcept;
// True when a path (links followed) reaches what the handle has open, of any
// kind: /dev/stdin reaches the pipe a "-" source reads.
bool path_reaches_file(const char* path, const dos::File& file) noexcept;

// While it lives, a write to a pipe whose reader has gone fails with EPIPE
// in place of the signal that would end the program at once, so that the run
// ends through its own clean-up (the progress line wiped, the key cleared).
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe() noexcept;
  ~IgnoreBrokenPipe();
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

  // True when the signal was already ignored (by whoever started the
  // program): then a broken pipe is an error to report, as other tools
  // report it, rather than an ending by signal.
  bool was_ignored() const noexcept { return saved_ && previous_.sa_handler == SIG_IGN; }

 private:
  struct sigaction previous_ {};
  bool saved_ = false;
};

// Ends the program by SIGPIPE with its default action, as a writer into a
// pipe whose reader has gone is ended: no message, and the parent sees the
// signal. Returns only if the signal could not end it.
void end_by_broken_pipe() noexcept;

}  // namespace host
