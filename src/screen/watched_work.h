#pragma once
// A long job (the file loop of Encrypt and Decrypt, FileStat's count) run on
// a thread of its own while this thread keeps the screen: the picture of how
// far the job has got is drawn and shown several times a second however long
// a single read takes (a slow disk, a network file system), and Esc asks the
// job to stop. Every other key typed meanwhile stays in the buffer for the
// next prompt.
#include <atomic>
#include <chrono>
#include <functional>

// How often the picture is drawn while the job runs.
inline constexpr std::chrono::milliseconds kWatchInterval{50};

// Asked to stop: the job looks at it before each piece of its work and ends
// early when it is set.
using StopRequest = std::atomic<bool>;

// Runs `job` on another thread; `draw` (on this thread, in one go, shown at
// once) before it starts, every kWatchInterval while it runs, and once more
// after it ends, so that the last picture is the job's end. An Esc typed
// before or while the job runs sets the stop request. True when that
// happened. The job's thread takes no asynchronous signal: this one handles
// them, as it does without threads. When no thread can be had, the job runs
// on this one and only the last picture is drawn. An exception from the job
// comes out of this call once the job's thread has ended; one from the screen
// or the keyboard (the terminal gone) stops the job and waits for it first.
bool run_watched(const std::function<void(const StopRequest& stop)>& job, const std::function<void()>& draw);
