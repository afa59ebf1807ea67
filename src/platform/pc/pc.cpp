// The substitute PC: BIOS video, keyboard, clock and speaker state over a backend.
#include "platform/pc/pc.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <stdexcept>
#include <utility>

#include "platform/pc/host_text.h"

namespace pc {
namespace {

// Redraws during long uninterrupted output at most this often.
constexpr uint64_t kOutputPresentIntervalUs = 33'000;
// How long one step of an opening effect or of the title animation stays up.
constexpr uint64_t kFrameStepUs = 10'000;
// The power-on cell: attribute 07h (light gray on black) in the high byte, a space (20h) in the
// low byte.
constexpr uint16_t kBlankCell = 0x0720;

// The whole state of the substitute PC in one global, so attach can reset everything, host texts
// and the critical vector included, by assigning a fresh Machine.
struct Machine {
  Backend* backend = nullptr;
  std::array<uint16_t, kVideoMemoryCells> video{};
  uint8_t mode = 3;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  uint8_t cursor_start = 6;
  uint8_t cursor_end = 7;
  uint8_t page = 0;
  // Backend time at attach; ticks count from here, so the tick count is 0 right after attach.
  uint64_t clock_origin_us = 0;
  uint64_t last_present_us = 0;
  // Timer channel 2: 43h selects the mode, 42h takes the count low byte first.
  uint16_t timer_count = 0;
  // False when the next byte written to port 42h is the low byte of the count; each byte written
  // flips it.
  bool timer_expect_high = false;
  // The last byte written to port 61h; the speaker sounds while bits 0 and 1 are both set.
  uint8_t port61 = 0;
  CriticalErrorHandler critical_vector = &dos_default_critical_handler;
  int held = 0;  // DrawAtOnce objects alive
  int mono_highlight = kNoHighlight;
  std::array<HostText, kHostTextSlots> host_texts{};
};

Machine machine;

// Every service that needs the outside world goes through here, so calling one before attach
// throws logic_error instead of dereferencing null.
Backend& require_backend() {
  if (machine.backend == nullptr) throw std::logic_error("pc: no backend attached");
  return *machine.backend;
}

// Only the first 2000 of the 8192 cells go out. A host text is passed on only if it fits on its
// row and its cells still equal video memory there: one at row 3, column 70 with 12 cells is
// dropped, since 70 + 12 > 80.
VideoFrame make_frame() {
  VideoFrame frame;
  std::copy_n(machine.video.begin(), kScreenCells, frame.cells.begin());
  frame.cursor_row = machine.cursor_row;
  frame.cursor_column = machine.cursor_column;
  frame.cursor_start = machine.cursor_start;
  frame.cursor_end = machine.cursor_end;
  frame.monochrome = machine.mode == 7;
  frame.highlight_background = machine.mono_highlight;
  for (const HostText& text : machine.host_texts) {
    if (text.cells.empty()) continue;
    const std::size_t start = static_cast<std::size_t>(text.row) * kScreenColumns + text.column;
    if (text.row >= kScreenRows || text.column + text.cells.size() > kScreenColumns) continue;
    // Covered or overwritten since: the cells show instead.
    if (!std::equal(text.cells.begin(), text.cells.end(), machine.video.begin() + static_cast<std::ptrdiff_t>(start)))
      continue;
    frame.host_texts.push_back(text);
  }
  return frame;
}

// Blanks all of video memory, the unseen cells past the screen too.
void clear_screen() { machine.video.fill(kBlankCell); }

// A write presents only when no DrawAtOnce is alive and the pacing interval has passed; otherwise
// it waits for the next present (a key read, a tick wait, the last DrawAtOnce ending).
void note_output() {
  if (machine.backend != nullptr && machine.held == 0 && output_due()) present();
}

}  // namespace

void attach(Backend& backend) {
  machine = Machine{};
  machine.backend = &backend;
  machine.mode = backend.has_color() ? 3 : 7;
  if (machine.mode == 7) {
    machine.cursor_start = 11;
    machine.cursor_end = 12;
  }
  clear_screen();
  machine.clock_origin_us = backend.now_us();
  machine.last_present_us = machine.clock_origin_us;
}

Backend& backend() { return require_backend(); }

void set_host_text(std::size_t slot, HostText text) {
  if (slot >= kHostTextSlots) return;
  // A text with no UTF-8 keeps no cells, and make_frame skips texts without cells.
  if (text.utf8.empty()) text.cells.clear();
  machine.host_texts[slot] = std::move(text);
}

void clear_host_text(std::size_t slot) {
  if (slot < kHostTextSlots) machine.host_texts[slot] = HostText{};
}
bool attached() { return machine.backend != nullptr; }

// The segment is ignored, so B800h and B000h reach the same memory; the byte offset is halved
// because each cell takes two bytes, and a read past memory gives 0.
uint16_t peek_cell(uint16_t /*segment*/, uint32_t byte_offset) {
  uint32_t index = byte_offset / 2;
  return index < kVideoMemoryCells ? machine.video[index] : 0;
}

void poke_cell(uint16_t /*segment*/, uint32_t byte_offset, uint16_t cell) {
  uint32_t index = byte_offset / 2;
  if (index >= kVideoMemoryCells) return;
  machine.video[index] = cell;
  // Writes past the visible 2000 cells never lead to a present.
  if (index < static_cast<uint32_t>(kScreenCells)) note_output();
}

VideoModeInfo bios_get_video_mode() {
  // Only modes 0 and 1 report 40 columns.
  uint8_t columns = (machine.mode == 0 || machine.mode == 1) ? 40 : 80;
  return {machine.mode, columns};
}

void bios_set_video_mode(uint8_t mode) {
  // The terminal cannot show graphics: any mode falls back to its text form,
  // but the number is kept so that callers see what they asked for.
  machine.mode = mode;
  clear_screen();
  machine.cursor_row = 0;
  machine.cursor_column = 0;
  if (mode == 7) {
    machine.cursor_start = 11;
    machine.cursor_end = 12;
  } else {
    machine.cursor_start = 6;
    machine.cursor_end = 7;
  }
  note_output();
}

void bios_set_cursor_shape(uint8_t start, uint8_t end) {
  machine.cursor_start = start;
  machine.cursor_end = end;
}

CursorInfo bios_read_cursor(uint8_t /*page*/) {
  return {machine.cursor_row, machine.cursor_column, machine.cursor_start, machine.cursor_end};
}

void bios_set_cursor_pos(uint8_t row, uint8_t column, uint8_t /*page*/) {
  machine.cursor_row = row;
  machine.cursor_column = column;
}

void bios_select_page(uint8_t page) { machine.page = page; }

void bios_scroll(uint8_t direction, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                 uint8_t right) {
  if (bottom >= kScreenRows) bottom = kScreenRows - 1;
  if (right >= kScreenColumns) right = kScreenColumns - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  int shift = (lines == 0 || lines >= height) ? height : lines;
  const uint16_t blank = static_cast<uint16_t>(attribute << 8 | 0x20);
  auto at = [](int row, int column) -> uint16_t& {
    return machine.video[static_cast<size_t>(row * kScreenColumns + column)];
  };
  // Scrolling up walks downwards and scrolling down walks upwards, so each source row is read
  // before it is overwritten. For rows 0 to 2 up by 1, row 0 takes row 1, row 1 takes row 2, and
  // row 2 is blanked.
  if (direction == 0) {
    for (int row = top; row <= bottom; ++row)
      for (int column = left; column <= right; ++column)
        at(row, column) = row + shift <= bottom ? at(row + shift, column) : blank;
  } else {
    for (int row = bottom; row >= top; --row)
      for (int column = left; column <= right; ++column)
        at(row, column) = row - shift >= top ? at(row - shift, column) : blank;
  }
  note_output();
}

uint16_t bios_equipment_word() {
  // Bits 4-5: initial video mode, 11b = 80 x 25 monochrome, 10b = 80 x 25 color.
  // Bit 0 (diskette present) and bit 1 (math coprocessor) as on a plain PC.
  uint16_t video_bits = machine.mode == 7 ? 0x30 : 0x20;
  // 0021h for colour, 0031h for monochrome.
  return static_cast<uint16_t>(0x0001 | video_bits);
}

uint16_t bios_keyboard_read() {
  // The screen goes out before the wait, so the user sees what asks for the key.
  present();
  return require_backend().wait_key();
}

bool bios_keyboard_ready() { return require_backend().key_ready(); }

bool bios_keyboard_take(uint16_t code) { return require_backend().take_key(code); }

InputEvent read_input() {
  present();
  return require_backend().wait_input();
}

uint32_t bios_tick_count() {
  uint64_t elapsed_us = require_backend().now_us() - machine.clock_origin_us;
  // About 18.2 ticks a second: one second after attach reads 18. The result wraps at 32 bits.
  return static_cast<uint32_t>(static_cast<double>(elapsed_us) * kTicksPerSecond / 1e6);
}

void wait_next_tick() {
  present();
  Backend& b = require_backend();
  uint64_t elapsed_us = b.now_us() - machine.clock_origin_us;
  auto tick = static_cast<uint64_t>(static_cast<double>(elapsed_us) * kTicksPerSecond / 1e6);
  // One microsecond past the computed start of the next tick, so truncation lands on it. At 60000
  // us elapsed the tick is 1, next_us is 109850 + 1 = 109851, and the sleep is 49851 us.
  auto next_us = static_cast<uint64_t>(static_cast<double>(tick + 1) * 1e6 / kTicksPerSecond) + 1;
  if (next_us > elapsed_us) b.sleep_us(next_us - elapsed_us);
}

void port_out(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x43:
      // Channel 2 selected (10xx xxxx): the count comes next, low byte first.
      if ((value & 0xC0) == 0x80) machine.timer_expect_high = false;
      break;
    case 0x42:
      if (!machine.timer_expect_high) {
        machine.timer_count = static_cast<uint16_t>((machine.timer_count & 0xFF00) | value);
      } else {
        machine.timer_count = static_cast<uint16_t>((machine.timer_count & 0x00FF) | value << 8);
      }
      machine.timer_expect_high = !machine.timer_expect_high;
      break;
    case 0x61: {
      bool was_on = (machine.port61 & 0x03) == 0x03;
      machine.port61 = value;
      bool is_on = (value & 0x03) == 0x03;
      // The bell rings only when the speaker turns on, not on every write while it is on. Its
      // pitch is 1193180 / count: a count of 1193 gives 1000 Hz, and 0 stands for 65536.
      if (is_on && !was_on && machine.backend != nullptr) {
        uint32_t divisor = machine.timer_count == 0 ? 65536u : machine.timer_count;
        machine.backend->ring_bell(1193180u / divisor);
      }
      break;
    }
    default: break;
  }
}

uint8_t port_in(uint16_t port) {
  switch (port) {
    case 0x61: return machine.port61;
    case kColorStatusPort:
    case kMonoStatusPort:
      // The terminal has no beam: always in retrace, so nobody waits.
      return 0x09;
    // Any other port reads FFh.
    default: return 0xFF;
  }
}

bool output_due() {
  // False without a backend, so note_output never presents before attach.
  return machine.backend != nullptr && machine.backend->now_us() - machine.last_present_us >= kOutputPresentIntervalUs;
}

void present() {
  Backend& b = require_backend();
  b.present(make_frame());
  // The interval counts from the end of the present.
  machine.last_present_us = b.now_us();
}

// Nested objects add up; only the last to go presents.
DrawAtOnce::DrawAtOnce() { ++machine.held; }

DrawAtOnce::~DrawAtOnce() {
  // Without a backend the destructor skips present, which would otherwise throw.
  if (--machine.held == 0 && machine.backend != nullptr) present();
}

// Masked to 0-7: 12 becomes 4.
void set_monochrome_highlight(int background) { machine.mono_highlight = background & 7; }
void clear_monochrome_highlight() { machine.mono_highlight = kNoHighlight; }

void frame_step() {
  present();
  require_backend().sleep_us(kFrameStepUs);
}

uint8_t dos_major_version() { return require_backend().dos_major_version(); }
uint8_t dos_minor_version() { return require_backend().dos_minor_version(); }
uint16_t dos_largest_free_block() { return require_backend().largest_free_paragraphs(); }

void dos_ignore_break() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGQUIT, SIG_IGN);
}

CriticalErrorHandler dos_get_critical_vector() { return machine.critical_vector; }
void dos_set_critical_vector(CriticalErrorHandler handler) { machine.critical_vector = handler; }

uint8_t dos_default_critical_handler(uint16_t /*device_word*/, uint16_t /*error_code*/) { return 3; }

}  // namespace pc
