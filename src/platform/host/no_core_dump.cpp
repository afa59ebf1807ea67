#include "platform/host/no_core_dump.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace host {

void forbid_core_dumps() noexcept {
  const struct rlimit none { 0, 0 };
  ::setrlimit(RLIMIT_CORE, &none);
  // The limit alone does not stop a dump piped to a crash handler.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace host
