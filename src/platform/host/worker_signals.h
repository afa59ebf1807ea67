#pragma once
// Threads that take a share of another's work (a part of a count, a lane of
// the file loop) take no asynchronous signal: the thread that started them
// handles every one, as it does when there are no threads. Faults stay
// deliverable to the thread that caused them.

namespace host {

// Blocks every signal but the faults in the calling thread.
void block_signals_in_worker_thread() noexcept;

}  // namespace host
