#include "platform/pc/free_memory.h"

#include "platform/pc/pc.h"

int16_t free_memory_k() {
  // Asking DOS for 65535 paragraphs always fails and reports the largest free block.
  double paragraphs = pc::dos_largest_free_block();
  return static_cast<int16_t>(paragraphs / 64.125);
}
