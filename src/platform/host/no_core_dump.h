#pragma once
// Keeps the program's memory, which holds keys (the one in use, the stored
// keys of the configuration), out of core dumps and away from other
// processes of the same user.

namespace host {

// Sets the core file size limit to 0 and marks the process not dumpable, so
// that no signal leaves a core file and no debugger of the same user can
// attach. Called once, first thing at start; a refusal is ignored: the
// program still works, only less shielded.
void forbid_core_dumps() noexcept;

}  // namespace host
