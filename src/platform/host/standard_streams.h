#pragma once
// The three standard streams as the program expects them.
namespace host {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes one of those numbers: a source file
// opened as descriptor 0 would be read as the key, a file opened as 2 would
// receive the messages. Call it first, before anything is opened. False when
// a closed one could not be opened.
bool open_closed_standard_streams() noexcept;

// True when descriptor 0, 1 or 2 was closed as the program started (and
// holds /dev/null since): "-" must not read or write it as if given.
bool standard_stream_was_closed(int fd) noexcept;

}  // namespace host
