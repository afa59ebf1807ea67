// Host names fitted to the room a screen leaves them: widths as a terminal
// counts them, the middle cut with an ellipsis, nothing that could move the
// terminal's cursor; and a host text shown only while its cells stand.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/headless_backend.h"
#include "platform/pc/host_text.h"
#include "platform/pc/pc.h"

namespace {

TEST(HostText, NamesFitTheirRoomCutInTheMiddle) {
  struct Case {
    const char* name;
    std::size_t room;
    const char* utf8;
    const char* stand_in;
  };
  // clang-format off
  const Case cases[] = {
      {"my report final.txt", 40, "my report final.txt", "my report final.txt"},
      {"abcdefghij.txt", 9, "abcd\xE2\x80\xA6.txt", "abcd\xFA.txt"},
      {"abcdefghij.txt", 1, "\xE2\x80\xA6", "\xFA"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", 20, "\xE6\x97\xA5\xE6\x9C\xAC.txt", "????.txt"},    // two wide characters
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 6, "\xE6\x97\xA5\xE2\x80\xA6xt", "??\xFAxt"},
      {"e\xCC\x81t\xC3\xA9", 10, "e\xCC\x81t\xC3\xA9", "et?"},                            // a combining accent takes no column
      {"tab\there\x1B[2J\n", 20, "tab?here?[2J?", "tab?here?[2J?"},                      // controls never reach the terminal
      {"bad\xFF\xC3", 10, "bad??", "bad??"},                                              // no UTF-8
      {"evil\xE2\x80\xAEtxt.exe", 20, "evil?txt.exe", "evil?txt.exe"},                // no direction override
  };
  // clang-format on
  for (const auto& c : cases) {
    const pc::FittedText fitted = pc::fit_host_text(c.name, c.room);
    EXPECT_EQ(fitted.utf8, c.utf8) << c.name;
    EXPECT_EQ(fitted.stand_in, c.stand_in) << c.name;
    EXPECT_LE(fitted.stand_in.size(), c.room) << c.name;
  }
}

TEST(HostText, ShownOnlyWhileItsCellsHoldTheStandIn) {
  pc::HeadlessBackend backend;
  pc::attach(backend);
  const uint16_t cell = 0x1741;  // 'A' in white on blue
  pc::poke_cell(pc::kColorSegment, 2 * (3 * 80 + 5), cell);
  pc::set_host_text(0, pc::HostText{3, 5, "\xC3\x84", {cell}});
  pc::present();
  ASSERT_EQ(backend.last_frame().host_texts.size(), 1u);
  EXPECT_EQ(backend.last_frame().host_texts[0].utf8, "\xC3\x84");
  // Covered by something else: the cells show.
  pc::poke_cell(pc::kColorSegment, 2 * (3 * 80 + 5), 0x4F20);
  pc::present();
  EXPECT_TRUE(backend.last_frame().host_texts.empty());
  // Uncovered again, then forgotten.
  pc::poke_cell(pc::kColorSegment, 2 * (3 * 80 + 5), cell);
  pc::present();
  EXPECT_EQ(backend.last_frame().host_texts.size(), 1u);
  pc::clear_host_text(0);
  pc::present();
  EXPECT_TRUE(backend.last_frame().host_texts.empty());
}

}  // namespace
