// Resets the program's globals between tests. Each layer that keeps global
// state adds its reset here.
#include "screen/screen_state.h"
#include "support/headless.h"

namespace testsupport {

void reset_program_state() {
  screen_reset_state();
}

}  // namespace testsupport
