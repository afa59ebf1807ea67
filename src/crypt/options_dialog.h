#pragma once
// The Encrypt/Decrypt options form: method, key (with the stored keys) and
// destination, edited in the run's texts before the file is processed.
#include <cstdint>

// mode 'E' or 'D'; source is shown only. 1 when finished with Enter on the
// destination, 0 when left with Esc. It finishes only with one method digit
// 1-5 in method_text (anything else is edited first) and never with an
// empty key ("Keyless" stands in).
int options_dialog(const char* source, char mode);
// The "Select Key" box: 0 to 9 for A to J (either case), 27 for Esc, a value
// above 9 for an empty answer.
uint8_t choose_stored_key();
// The letter last chosen in the "Select Key" box (and its NUL), kept for the
// run and proposed the next time the box opens.
extern char stored_key_letter[2];
// True when the method text is exactly one digit 1 to 5.
bool method_text_valid(const char* text);
