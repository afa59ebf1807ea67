#pragma once
// Copying into the program's fixed-size text buffers: the result is always
// NUL-terminated and never runs past the buffer; what does not fit is cut.
#include <cstddef>
#include <cstring>

template <std::size_t N>
void copy_text(char (&destination)[N], const char* source) {
  static_assert(N > 0);
  std::size_t length = source == nullptr ? 0 : ::strnlen(source, N - 1);
  std::memcpy(destination, source == nullptr ? "" : source, length);
  destination[length] = '\0';
}

template <std::size_t N>
void append_text(char (&destination)[N], const char* source) {
  std::size_t used = ::strnlen(destination, N - 1);
  std::size_t room = N - 1 - used;
  std::size_t length = source == nullptr ? 0 : ::strnlen(source, room);
  std::memcpy(destination + used, source == nullptr ? "" : source, length);
  destination[used + length] = '\0';
}

// Copies a text field of a fixed-size record, which need not hold a NUL
// (a loaded file may fill it to the brim): at most M - 1 characters are taken.
template <std::size_t N, std::size_t M>
void copy_field(char (&destination)[N], const char (&field)[M]) {
  static_assert(M > 0);
  std::size_t length = ::strnlen(field, M - 1);
  if (length > N - 1) length = N - 1;
  std::memcpy(destination, field, length);
  destination[length] = '\0';
}
