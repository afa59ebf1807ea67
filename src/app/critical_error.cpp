#include "app/critical_error.h"

#include "platform/pc/pc.h"

namespace {
pc::CriticalErrorHandler previous_handler = nullptr;
}

uint8_t critical_error_handler(uint16_t /*device_word*/, uint16_t /*error_code*/) { return 0; }

void set_critical_handler(int install) {
  if (install != 0) {
    previous_handler = pc::dos_get_critical_vector();
    pc::dos_set_critical_vector(&critical_error_handler);
  } else if (previous_handler != nullptr) {
    pc::dos_set_critical_vector(previous_handler);
    previous_handler = nullptr;
  }
}
