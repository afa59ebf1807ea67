/*
 * Decodes and checks UTF-8 strictly, and encodes code points into it. A table keyed by the lead
 * byte gives each sequence's length and the allowed range of its second byte. utf8_decode and
 * utf8_error_length both read that table, so they turn away the same forms. is_utf8 walks the text
 * one utf8_decode at a time.
 */
#include "platform/host/utf8.h"

#include <cstdint>

namespace host {
namespace {

// The second byte's range depends on the lead byte: that is where overlong
// forms, surrogates and code points above U+10FFFF are turned away.
struct LeadRule {
  std::size_t length;
  uint8_t second_low;
  uint8_t second_high;
};

// Leads 0x80-0xC1 and 0xF5-0xFF get length 0. The second-byte ranges reject the rest: E0 80 80 (an
// overlong U+0000) fails on 0x80 < 0xA0, and ED A0 80 (a surrogate) fails on 0xA0 > 0x9F.
constexpr LeadRule rule_for(uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

}  // namespace

std::size_t utf8_decode(std::string_view text, char32_t& code) noexcept {
  if (text.empty()) return 0;
  const auto lead = static_cast<uint8_t>(text[0]);
  const LeadRule rule = rule_for(lead);
  if (rule.length == 0 || rule.length > text.size()) return 0;
  if (rule.length == 1) {
    code = lead;
    return 1;
  }
  const auto second = static_cast<uint8_t>(text[1]);
  if (second < rule.second_low || second > rule.second_high) return 0;
  // Keeps only the lead's payload bits: for length 3, 0xFF >> 4 = 0x0F, so lead 0xE2 contributes
  // 2.
  char32_t value = lead & (0xFFu >> (rule.length + 1));
  for (std::size_t k = 1; k < rule.length; ++k) {
    const auto next = static_cast<uint8_t>(text[k]);
    // The second byte passes this test too, because every second-byte range lies within 0x80-0xBF.
    if ((next & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  code = value;
  return rule.length;
}

std::size_t utf8_error_length(std::string_view text) noexcept {
  if (text.size() < 2) return 1;
  const LeadRule rule = rule_for(static_cast<uint8_t>(text[0]));
  const auto second = static_cast<uint8_t>(text[1]);
  // Example: E2 82 then 'A' gives a valid second byte and a third that is no continuation, so 2
  // bytes make one error.
  if (rule.length < 2 || second < rule.second_low || second > rule.second_high) return 1;
  std::size_t length = 2;
  while (length < rule.length && length < text.size() && (static_cast<uint8_t>(text[length]) & 0xC0u) == 0x80u)
    ++length;
  // When all the bytes check out, the sequence is whole, so 1 is returned.
  return length < rule.length ? length : 1;
}

bool is_utf8(std::string_view text) noexcept {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_decode(text.substr(at), code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// U+00E9 is below 0x800, so it becomes 0xC0|3 and 0x80|0x29, which is C3 A9.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace host
