// Randomised checks of the key decoder: arbitrary bytes never give anything
// but valid key codes, and streams built from known keys, text and unknown
// sequences decode to exactly the keys and text they contain, however the
// bytes are split into reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_support.h"

namespace {

using namespace keys;
using Codes = std::vector<uint16_t>;

// Encodes a code point in one to four UTF-8 bytes chosen by its range; for example 0xE9 gives 0xC3
// (0xC0 | 3) and then 0xA9 (0x80 | 0x29).
std::string utf8_encode(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// A piece of input, what it must give, and whether the terminal falls silent after it.
struct Token {
  std::string bytes;
  Codes codes;
  // Set where a token ends in an ESC that the decoder cannot finish without a timeout.
  bool pause_after = false;
};

// Builds random pieces of terminal input from a seeded Mersenne twister, so each round's bytes
// repeat from run to run. utf8 decides whether high characters arrive as UTF-8 or as single bytes.
class Generator {
 public:
  Generator(uint32_t seed, bool utf8) : rng_(seed), utf8_(utf8) {}

  std::mt19937& rng() { return rng_; }

  // n must be above 0, since % by 0 is undefined.
  unsigned below(unsigned n) { return static_cast<unsigned>(rng_() % n); }
  char pick(std::string_view from) { return from[below(static_cast<unsigned>(from.size()))]; }

  std::string digits(unsigned max_len) {
    std::string s;
    // Gives one to max_len digits.
    for (unsigned i = 0, n = 1 + below(max_len); i < n; ++i) s += pick("0123456789");
    return s;
  }

  std::string params(unsigned max_len) {
    std::string s;
    // Gives zero to max_len characters; ';' appears twice in the pool, so it is drawn twice as
    // often as any one digit.
    for (unsigned i = 0, n = below(max_len + 1); i < n; ++i) s += pick("0123456789;;");
    return s;
  }

  // Text without control meaning inside a string sequence.
  std::string payload() {
    std::string s;
    // Gives up to 19 characters, three in four of them printable ASCII. The rest are CP437 codes
    // 128 to 254 encoded as UTF-8, or bytes 0xA0 to 0xFF when not in UTF-8 mode.
    for (unsigned i = 0, n = below(20); i < n; ++i) {
      if (below(4) != 0) {
        s += static_cast<char>(0x20 + below(0x5F));
      } else if (utf8_) {
        s += utf8_encode(terminal::kCp437ToUnicode[128 + below(127)]);
      } else {
        s += static_cast<char>(0xA0 + below(0x60));
      }
    }
    return s;
  }

  // A sequence that is complete and well formed but names no key the program uses.
  std::string unknown() {
    static constexpr std::string_view kLetters = "ABCDHFPQRS";
    // below(15) picks 0 to 14, so 14 falls to the fixed list under default.
    switch (below(15)) {
      case 0: {  // private-parameter CSI (terminal replies, modifyCursorKeys=3 ...)
        std::string s = "\x1b[";
        s += pick("<=>?");
        for (unsigned i = 0, n = below(8); i < n; ++i) s += pick("0123456789;:");
        for (unsigned i = 0, n = below(3); i < n; ++i) s += static_cast<char>(0x20 + below(0x10));
        return s + static_cast<char>(0x40 + below(0x3F));
      }
      case 1: {  // modified cursor, Home/End and F1-F4 keys
        char letter = pick(kLetters);
        unsigned mod = 2 + below(15);
        // Modifier 5 on H or F is Ctrl+Home or Ctrl+End, which the known table decodes, so it is
        // moved to 6.
        if (mod == 5 && (letter == 'H' || letter == 'F')) mod = 6;
        return (below(3) == 0 ? "\x1bO" : "\x1b[1;") + std::to_string(mod) + letter;
      }
      case 2: {  // "CSI n ~" keys the program does not know, or with a modifier
        static constexpr unsigned kUnknown[] = {0, 9, 10, 16, 22, 23, 24, 25, 26, 28, 29, 31, 34, 200, 201, 99999};
        if (below(2) == 0) return "\x1b[" + std::to_string(kUnknown[below(std::size(kUnknown))]) + "~";
        unsigned n = 1 + below(21);
        unsigned mod = 2 + below(15);
        // Modifier 5 on 1, 4, 7 or 8 is moved to 3, since a form such as 4;5~ decodes as Ctrl+End.
        if (mod == 5 && (n == 1 || n == 4 || n == 7 || n == 8)) mod = 3;
        return "\x1b[" + std::to_string(n) + ";" + std::to_string(mod) + "~";
      }
      case 3: {  // CSI with a final byte no key uses
        std::string p = params(6);
        char final_byte;
        // The final byte skips every letter a key uses plus '~' and '^'. With no parameters, 'M'
        // and '[' are skipped too, as they begin a mouse report and the console F-key form.
        do {
          final_byte = static_cast<char>(0x40 + below(0x3F));
        } while (std::string_view("ABCDHFPQRS~^").find(final_byte) != std::string_view::npos ||
                 (p.empty() && (final_byte == 'M' || final_byte == '[')));
        return "\x1b[" + p + final_byte;
      }
      case 4:  // rxvt Shift and Ctrl+Shift forms
        return "\x1b[" + digits(3) + pick("$@");
      case 5: {  // X10 mouse report
        std::string s = "\x1b[M";
        // Three bytes from 0x20 to 0xFF follow the report's prefix.
        for (int i = 0; i < 3; ++i) s += static_cast<char>(0x20 + below(0xE0));
        return s;
      }
      case 6:  // SGR mouse report of motion, or past the 80 x 25 screen
        // Either a button code of 32 to 63 with any position, or a column from 81 to 9080.
        if (below(2) == 0)
          return "\x1b[<" + std::to_string(32 + below(32)) + ";" + digits(3) + ";" + digits(3) + pick("Mm");
        return "\x1b[<" + digits(1) + ";" + std::to_string(81 + below(9000)) + ";" + digits(1) + pick("Mm");
      case 7: {  // SS3 that is no key
        char final_byte;
        // Finals that are keys or keypad characters are drawn again.
        do {
          final_byte = static_cast<char>(below(2) ? 0x20 + below(0x10) : 0x40 + below(0x3F));
        } while (std::string_view("ABCDHFPQRSMIX jklmnopqrstuvwxy").find(final_byte) != std::string_view::npos);
        return std::string("\x1bO") + final_byte;
      }
      case 8:  // Linux console form past F5
        // 'F' plus 0 to 56 reaches 'F' through '~', past the known [[D and [[E.
        return std::string("\x1b[[") + static_cast<char>('F' + below(0x39));
      case 9:  // OSC reply
        // Terminated by BEL or by ESC backslash.
        return "\x1b]" + digits(2) + ";" + payload() + (below(2) ? "\x07" : "\x1b\\");
      case 10:  // DCS, APC, PM, SOS
        return std::string("\x1b") + pick("P_^X") + payload() + "\x1b\\";
      case 11: {  // Alt+key
        switch (below(3)) {
          case 0: {
            char c;
            // Characters after ESC that begin a sequence are drawn again, so the pair stays an Alt
            // chord.
            do {
              c = static_cast<char>(0x20 + below(0x5F));
            } while (std::string_view("[O]PX^_").find(c) != std::string_view::npos);
            return std::string("\x1b") + c;
          }
          case 1: {
            // One in five is DEL; the rest are 0x00 to 0x1A, below ESC.
            char c = below(5) == 0 ? '\x7f' : static_cast<char>(below(0x1B));  // below ESC
            return std::string("\x1b") + c;
          }
          default:
            if (utf8_) return "\x1b" + utf8_encode(terminal::kCp437ToUnicode[128 + below(127)]);
            return std::string("\x1b") + static_cast<char>(0x80 + below(0x80));
        }
      }
      case 12:  // runaway parameters
        // 100 to 3099 parameter digits, a sequence far longer than the others that must still be
        // consumed whole.
        return "\x1b[" + std::string(100 + below(3000), '1') + pick(kLetters);
      case 13: {  // 8-bit controls, raw or UTF-8 encoded
        // In UTF-8 mode the C1 controls arrive as two UTF-8 bytes, otherwise as single bytes.
        std::string csi = utf8_ ? "\xc2\x9b" : "\x9b";
        if (below(2) == 0) return csi + "1;2" + pick(kLetters);
        std::string osc = utf8_ ? "\xc2\x9d" : "\x9d";
        std::string st = utf8_ ? "\xc2\x9c" : "\x9c";
        return osc + "0;" + payload() + st;
      }
      default: {
        static constexpr std::string_view kFixed[] = {"\x1b[200~", "\x1b[201~", "\x1b[I",   "\x1b[O",  "\x1b[Z",
                                                      "\x1b[E",    "\x1bOE",    "\x1b[23~", "\x1b[24~"};
        return std::string(kFixed[below(std::size(kFixed))]);
      }
    }
  }

  // Picks one sequence the decoder knows and the single code it must give, mixing CSI, SS3 and
  // console forms of the same key.
  Token known() {
    struct Known {
      std::string_view bytes;
      uint16_t code;
    };
    // clang-format off
    static constexpr Known kKnown[] = {
        {"\x1b[A", kUp},      {"\x1bOB", kDown},     {"\x1b[C", kRight},       {"\x1bOD", kLeft},
        {"\x1b[H", kHome},    {"\x1bOF", kEnd},      {"\x1b[1;5H", kCtrlHome}, {"\x1b[1;5F", kCtrlEnd},
        {"\x1b[7^", kCtrlHome}, {"\x1b[8^", kCtrlEnd}, {"\x1b[4;5~", kCtrlEnd},  {"\x1b[1~", kHome},
        {"\x1b[4~", kEnd},    {"\x1b[7~", kHome},    {"\x1b[8~", kEnd},        {"\x1b[2~", kIns},
        {"\x1b[3~", kDel},    {"\x1b[5~", kPgUp},    {"\x1b[6~", kPgDn},       {"\x1bOP", kF1},
        {"\x1b[12~", kF2},    {"\x1bOR", kF3},       {"\x1b[[D", kF4},         {"\x1b[15~", kF5},
        {"\x1b[[E", kF5},     {"\x1b[17~", kF6},     {"\x1b[18~", kF7},        {"\x1b[19~", kF8},
        {"\x1b[20~", kF9},    {"\x1b[21~", kF10},    {"\x1bOM", 13},           {"\x1bOt", '4'},
    };
    // clang-format on
    const Known& k = kKnown[below(std::size(kKnown))];
    // Known sequences complete themselves, so no pause follows them.
    return {std::string(k.bytes), {k.code}};
  }

  // Picks a piece of text, or a lone ESC, with the codes it must decode to.
  Token text() {
    switch (below(4)) {
      case 0: {
        char c = static_cast<char>(0x20 + below(0x5F));
        return {std::string(1, c), {static_cast<uint16_t>(c)}};
      }
      case 1: {
        // DEL and backspace both give code 8, NUL gives nothing and the other controls give
        // themselves.
        uint8_t c = below(8) == 0 ? 0x7F : static_cast<uint8_t>(below(0x1B));  // controls below ESC
        Codes codes;
        if (c == 0x7F || c == 0x08)
          codes = {8};
        else if (c != 0)
          codes = {c};
        return {std::string(1, static_cast<char>(c)), codes};
      }
      case 2: {
        if (!utf8_) {
          // Without UTF-8, a byte from 0xA0 to 0xFF is read as the code point of the same value; a
          // character with no CP437 code gives no key.
          uint8_t c = static_cast<uint8_t>(0xA0 + below(0x60));
          uint8_t ch = terminal::cp437_from_unicode(c);
          return {std::string(1, static_cast<char>(c)), ch ? Codes{ch} : Codes{}};
        }
        unsigned ch = 1 + below(255);
        // Printable ASCII is moved up by 0x80, so each pick is a graphic whose table form lies
        // outside ASCII; the expected code is ch.
        if (ch >= 0x20 && ch < 0x7F) ch += 0x80;
        return {utf8_encode(terminal::kCp437ToUnicode[ch]), {static_cast<uint16_t>(ch)}};
      }
      default: {
        // One or two lone ESCs can only end by timeout, hence the pause; each gives kEsc.
        if (below(2) == 0) return {"\x1b", {kEsc}, true};
        return {"\x1b\x1b", {kEsc, kEsc}, true};
      }
    }
  }

 private:
  std::mt19937 rng_;
  bool utf8_;
};

// Concatenates tokens with their expected codes and the byte offsets where the feeder must stop
// and time out.
struct Stream {
  std::string bytes;
  std::vector<size_t> pauses;  // offsets where the terminal falls silent
  Codes expected;

  void add(const Token& t) {
    bytes += t.bytes;
    expected.insert(expected.end(), t.codes.begin(), t.codes.end());
    // The offset lies just past the token, where its ESC is pending.
    if (t.pause_after) pauses.push_back(bytes.size());
  }
};

// Feeds the stream in reads of random size, with a timeout at every pause.
Codes run(const Stream& s, bool utf8, std::mt19937& rng) {
  terminal::KeyDecoder decoder(utf8);
  terminal::InputQueue out;
  size_t pos = 0;
  size_t pause = 0;
  while (pos < s.bytes.size()) {
    // Reads never cross the next pause, so the ESC before it is still pending when the timeout
    // comes.
    size_t limit = pause < s.pauses.size() ? s.pauses[pause] : s.bytes.size();
    // Reads 1 to 9 bytes, cut short at the pause or the end.
    size_t n = std::min<size_t>(1 + rng() % 9, limit - pos);
    decoder.feed(bytes_of(s.bytes) + pos, n, out);
    pos += n;
    if (pause < s.pauses.size() && pos == limit) {
      // A pause always follows an unfinished ESC, so the decoder must be holding it.
      EXPECT_TRUE(decoder.pending());
      decoder.timeout(out);
      ++pause;
    }
  }
  // A final timeout flushes whatever the last token left pending.
  if (decoder.pending()) decoder.timeout(out);
  return to_vector(out);
}

TEST(KeyDecoderRandom, ArbitraryBytesGiveOnlyValidCodesWhateverTheReads) {
  // A fixed seed, so a failing input recurs on every run.
  std::mt19937 rng(20240601);
  // A skewed pool heavy in ESC, sequence introducers, digits, separators and terminators, so
  // random bytes often form partial sequences.
  constexpr std::string_view kBias = "\x1b\x1b\x1b\x1b[[[O]P0123456789;;;~$^@\x07\x18\\<?M";
  for (int round = 0; round < 300000; ++round) {
    // Even rounds run in UTF-8 mode, odd rounds without it.
    bool utf8 = (round & 1) == 0;
    std::string input;
    for (size_t i = 0, n = 1 + rng() % 32; i < n; ++i) {
      // Half the bytes come from the pool, a fifth are high bytes 0x80 to 0xFF and the rest are
      // any byte.
      auto r = rng() % 10;
      if (r < 5)
        input += kBias[rng() % kBias.size()];
      else if (r < 7)
        input += static_cast<char>(0x80 + rng() % 0x80);
      else
        input += static_cast<char>(rng() % 0x100);
    }
    // decode gives the result of taking the input in one go; feeding it in reads must not change
    // it.
    Codes whole = decode(input, utf8);

    terminal::KeyDecoder split(utf8);
    terminal::KeyDecoder paused(utf8);
    terminal::InputQueue split_out;
    terminal::InputQueue paused_out;
    for (size_t pos = 0; pos < input.size();) {
      size_t n = std::min<size_t>(1 + rng() % 5, input.size() - pos);
      split.feed(bytes_of(input) + pos, n, split_out);
      paused.feed(bytes_of(input) + pos, n, paused_out);
      // The paused decoder also times out at random, a third of the times it is pending, so its
      // output may differ from whole and only its validity is checked.
      if (paused.pending() && rng() % 3 == 0) paused.timeout(paused_out);
      pos += n;
    }
    if (split.pending()) split.timeout(split_out);
    if (paused.pending()) paused.timeout(paused_out);

    ASSERT_EQ(to_vector(split_out), whole) << testing::PrintToString(input);
    for (uint16_t code : whole) ASSERT_TRUE(is_valid_code(code)) << code << " from " << testing::PrintToString(input);
    ASSERT_TRUE(all_valid(split_out)) << testing::PrintToString(input);
    ASSERT_TRUE(all_valid(paused_out)) << testing::PrintToString(input);
    // After the final timeout nothing is held.
    ASSERT_FALSE(split.pending());
  }
}

TEST(KeyDecoderRandom, WellFormedUnknownSequencesLeaveNothingBehind) {
  for (bool utf8 : {true, false}) {
    Generator gen(utf8 ? 11u : 12u, utf8);
    for (int round = 0; round < 20000; ++round) {
      terminal::KeyDecoder decoder(utf8);
      terminal::InputQueue out;
      std::string all;
      for (unsigned i = 0, n = 1 + gen.below(12); i < n; ++i) {
        std::string seq = gen.unknown();
        for (size_t pos = 0; pos < seq.size();) {
          // Each sequence is fed in reads of 1 to 6 bytes.
          size_t len = std::min<size_t>(1 + gen.below(6), seq.size() - pos);
          decoder.feed(bytes_of(seq) + pos, len, out);
          pos += len;
        }
        all += seq;
        // A well-formed sequence ends itself, so nothing stays pending and no timeout is needed.
        ASSERT_FALSE(decoder.pending()) << testing::PrintToString(seq);
      }
      // Unknown sequences give no code at all, even in runs of up to twelve.
      ASSERT_TRUE(out.empty()) << testing::PrintToString(all) << " gave " << testing::PrintToString(to_vector(out));
    }
  }
}

TEST(KeyDecoderRandom, MixedStreamsGiveExactlyTheirKeysAndText) {
  for (bool utf8 : {true, false}) {
    // Separate seeds per mode, so each mode's rounds are fixed.
    Generator gen(utf8 ? 21u : 22u, utf8);
    for (int round = 0; round < 20000; ++round) {
      Stream s;
      for (unsigned i = 0, n = 1 + gen.below(16); i < n; ++i) {
        // Known keys, text and unknown sequences come in equal shares, one to sixteen tokens per
        // stream.
        switch (gen.below(3)) {
          case 0: s.add(gen.known()); break;
          case 1: s.add(gen.text()); break;
          // An unknown sequence must add no code.
          default: s.add({gen.unknown(), {}}); break;
        }
      }
      // The decoded codes must equal the tokens' codes in order, however the bytes are split into
      // reads.
      ASSERT_EQ(run(s, utf8, gen.rng()), s.expected) << testing::PrintToString(s.bytes);
    }
  }
}

}  // namespace
