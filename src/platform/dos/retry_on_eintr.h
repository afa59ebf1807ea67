#pragma once
// A host call that a signal can interrupt before it has done anything fails
// with EINTR and is simply made again. It lives at the bottom of platform/,
// beside the first host calls, so that every part of it retries the same way.
// Only errno is read: safe in a signal handler.
#include <cerrno>

namespace dos {

// Makes `call` again for as long as it fails (-1) with EINTR; its last result.
template <typename Call>
auto retry_on_eintr(Call call) noexcept(noexcept(call())) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace dos
