// Preloaded by end-to-end tests: the terminal library cannot set up a screen,
// as happens when it runs out of memory.
#include <cstdio>

struct screen;

extern "C" screen* newterm(const char*, FILE*, FILE*) { return nullptr; }
