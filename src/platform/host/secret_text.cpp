/*
 * Skips null or empty ranges, otherwise zeroes them via explicit_bzero.
 */
#include "platform/host/secret_text.h"

#include <string.h>

namespace host {

void secure_clear(void* data, std::size_t size) noexcept {
  if (data != nullptr && size > 0) ::explicit_bzero(data, size);
}

}  // namespace host
