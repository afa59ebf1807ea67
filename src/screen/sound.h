#pragma once
// The error beep through timer channel 2 and the speaker gate, and short
// pauses measured in BIOS clock ticks (about 18.2 per second).
#include <cstdint>

// Programs timer channel 2 for a square wave of the given frequency; the
// speaker gate is left as it was.
void speaker_tone(uint16_t frequency_hz);
// A short 350 Hz beep, only when the sound setting of the live configuration is 'Y';
// only a click, without the wait, while further keys are waiting.
void beep_error();
// Returns after more than `ticks` BIOS clock ticks have passed.
void delay_ticks(uint16_t ticks);
