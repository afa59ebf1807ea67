#include "platform/terminal/mouse_support.h"

#include <string_view>

namespace terminal {

bool mouse_reports_wanted(const char* clkbx_mouse, const char* term, bool described) {
  if (clkbx_mouse != nullptr && std::string_view(clkbx_mouse) == "0") return false;
  // xterm, xterm-256color, xterm-kitty ...: the name or the name and a dash.
  const std::string_view name = term != nullptr ? term : "";
  const bool xterm_family = name == "xterm" || name.starts_with("xterm-");
  return described || xterm_family;
}

}  // namespace terminal
