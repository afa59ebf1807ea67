#include "files/dir_browser.h"

#include "state/file_texts.h"

// Not built yet: the listing is left at once, as with Esc.
int16_t dir_browse(int16_t) {
  cancel_flag = 1;
  return 0;
}
