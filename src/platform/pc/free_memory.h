#pragma once
#include <cstdint>

// The largest free DOS memory block in units of 64.125 paragraphs (1026
// bytes), truncated: at most 1021.
int16_t free_memory_k();
