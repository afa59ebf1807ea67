#pragma once
// The block-letter drawing of the program's name on the title screen.
#include <array>
#include <string>

inline constexpr int kLogoLines = 15;
// Fifteen lines of full-block characters (219) and blanks, none as wide as
// the title window's interior, so no line wraps.
const std::array<std::string, kLogoLines>& title_logo();
