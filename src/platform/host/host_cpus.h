#pragma once
// How many processors this process may run on.

namespace host {

// The CPUs in the process's affinity mask (so `taskset -c 0` gives 1), at
// least 1; 1 when the host will not tell.
int usable_cpus() noexcept;

}  // namespace host
