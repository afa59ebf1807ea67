#pragma once
// Strict UTF-8: what a file name, a key line or a JSON text may take as
// characters. Overlong forms, surrogates (U+D800-U+DFFF), code points above
// U+10FFFF, stray continuation bytes and sequences cut short are not UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The length (1 to 4) of the character at the start of `text`, with its code
// point in `code`; 0 when the bytes there are not one (or `text` is empty).
std::size_t utf8_decode(std::string_view text, char32_t& code) noexcept;

// At a place where utf8_decode finds no character: how many bytes make one
// decoding error there (1 to 3), the longest start of a well-formed sequence,
// as decoders that replace errors with U+FFFD count them.
std::size_t utf8_error_length(std::string_view text) noexcept;

// True when the whole text is UTF-8.
bool is_utf8(std::string_view text) noexcept;

// Appends the UTF-8 form of a code point (U+0000-U+10FFFF, no surrogate).
void append_utf8(std::string& out, char32_t code);

}  // namespace host
