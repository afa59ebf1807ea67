#include "crypt/options_dialog.h"

#include "screen/sound.h"

// Not built yet: the command answers with an error beep.
int options_dialog(const char*, char) {
  beep_error();
  return 0;
}

uint8_t choose_stored_key() { return 27; }
