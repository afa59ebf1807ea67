#pragma once
// The names under which the five cipher methods are shown to the user, kept
// below both the Install screens and the options dialog so each may show them.
#include <array>
#include <string_view>

inline constexpr int kMethodCount = 5;
// The digits a method field accepts, one for each method.
inline constexpr char kMethodDigits[] = "12345";
static_assert(sizeof kMethodDigits == kMethodCount + 1);
inline constexpr std::array<std::string_view, kMethodCount> kMethodNames = {
    "Fast and Simple", "Transposition", "Substitution", "Both Tran and Sub", "Proprietary",
};

// The name of method 1 to 5; empty for any other number.
constexpr std::string_view method_name(int method) {
  return method >= 1 && method <= kMethodCount ? kMethodNames[static_cast<std::size_t>(method - 1)]
                                               : std::string_view{};
}
