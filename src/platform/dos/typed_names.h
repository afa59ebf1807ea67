#pragma once
// The spelling a name was typed in.  The name fields show and use their text
// upper-cased, as DOS does; the host's names have case.  What the user typed
// is kept here beside the upper-cased text, so that a path looked up later
// reaches the host entry of exactly that spelling where there is one (before
// any entry equal but for case), and a file made under it gets the name as
// typed.
#include <string>
#include <string_view>

namespace dos {

// Notes that the upper-cased form of `typed` was typed as `typed`, where the
// field proposed `proposed` before the edit: the leading components the user
// left as they were proposed keep the spelling the proposal had (what was
// noted for it, or its own text), so Enter on a proposal changes nothing.
// The latest note for a text wins.
void note_typed_name(std::string_view proposed, std::string_view typed) noexcept;

// Drops what was noted for exactly this text: it now names what a listing
// showed under that DOS name, not what was typed.
void forget_typed_name(std::string_view dos_text) noexcept;

// The path as it is to be looked up: the longest leading part of it that a
// note covers, ended at a separator or at its end, in the spelling noted for
// it; the rest as it is.  The path itself when no note covers it.
std::string typed_spelling(std::string_view dos_path);

// Drops every note (for tests).
void forget_all_typed_names() noexcept;

}  // namespace dos
