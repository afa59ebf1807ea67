#include "screen/sound.h"

#include "platform/pc/pc.h"
#include "state/config_record.h"

namespace {

constexpr uint16_t kTimerControlPort = 0x43;
constexpr uint16_t kTimer2CountPort = 0x42;
constexpr uint16_t kSpeakerPort = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary count.
constexpr uint8_t kTimer2SquareWave = 0xB6;
constexpr uint32_t kTimerClockHz = 1193180;
// Bit 0 gates timer 2 onto the speaker, bit 1 drives the speaker data line.
constexpr uint8_t kSpeakerOnBits = 0x03;
constexpr uint16_t kBeepHz = 350;

}  // namespace

void speaker_tone(uint16_t frequency_hz) {
  pc::port_out(kTimerControlPort, kTimer2SquareWave);
  // Below 19 Hz the divisor no longer fits the 16-bit counter; a count of 0
  // means 65536 to the timer, its lowest tone, which is the nearest it can do
  // (this also keeps a frequency of 0 from dividing by zero).
  uint32_t divisor = frequency_hz == 0 ? 0 : kTimerClockHz / frequency_hz;
  if (divisor > 0xFFFF) divisor = 0;
  pc::port_out(kTimer2CountPort, static_cast<uint8_t>(divisor & 0xFF));
  pc::port_out(kTimer2CountPort, static_cast<uint8_t>(divisor >> 8));
}

void beep_error() {
  if (live_config.sound != 'Y') return;
  speaker_tone(kBeepHz);
  pc::port_out(kSpeakerPort, static_cast<uint8_t>(pc::port_in(kSpeakerPort) | kSpeakerOnBits));
  // With more keys already waiting (a paste, a held key) the beep is cut
  // short: a full tick for each refused key would hold a burst up for minutes.
  if (!pc::bios_keyboard_ready()) delay_ticks(1);
  pc::port_out(kSpeakerPort, static_cast<uint8_t>(pc::port_in(kSpeakerPort) & ~kSpeakerOnBits));
}

void delay_ticks(uint16_t ticks) {
  // The elapsed count is kept in 32 bits: a 16-bit difference can never
  // exceed 65535, so a wait of 65535 ticks would otherwise never end.
  uint32_t start = pc::bios_tick_count();
  while (pc::bios_tick_count() - start <= ticks) pc::wait_next_tick();
}
