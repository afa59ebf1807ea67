// Preloaded by end-to-end tests: every C++ allocation fails, as under a tight
// memory limit.
#include <cstddef>
#include <new>

void* operator new(std::size_t) { throw std::bad_alloc(); }
void* operator new[](std::size_t) { throw std::bad_alloc(); }
