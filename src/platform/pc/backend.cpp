/*
 * wait_key loops on wait_input and drops mouse events until a key arrives.
 */
#include "platform/pc/backend.h"

namespace pc {

uint16_t Backend::wait_key() {
  for (;;) {
    const InputEvent event = wait_input();
    if (!event.is_mouse) return event.key;
  }
}

}  // namespace pc
