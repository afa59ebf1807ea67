#pragma once
// The sizes of the run's fixed text buffers and of the fields that edit them.
#include <cstddef>

// Names and paths live in 100-byte buffers: at most 99 characters and the NUL.
inline constexpr std::size_t kPathTextSize = 100;
using PathText = char[kPathTextSize];

// A key is at most 40 characters; its buffers (a stored slot, the key in use)
// hold 41 bytes.
inline constexpr std::size_t kKeyMaxLength = 40;
inline constexpr std::size_t kKeyTextSize = kKeyMaxLength + 1;

// The help directory of the configuration: at most 60 characters.
inline constexpr std::size_t kHelpPathMaxLength = 60;

// Field widths of the prompts: file names and directories, destinations and
// the help path.
inline constexpr std::size_t kFileNameFieldWidth = 50;
inline constexpr std::size_t kDestinationFieldWidth = 60;

// The current directory as the program takes it over: at most 76 characters.
inline constexpr std::size_t kCurrentDirMaxLength = 76;
