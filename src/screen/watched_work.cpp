#include "screen/watched_work.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/host/worker_signals.h"
#include "platform/pc/key_codes.h"
#include "platform/pc/pc.h"
#include "screen/keyboard.h"

namespace {

void draw_at_once(const std::function<void()>& draw) {
  const pc::DrawAtOnce whole;
  draw();
}

// The job's end, told from its thread.
struct JobEnd {
  std::mutex lock;
  std::condition_variable changed;
  bool over = false;
  std::exception_ptr failure;

  void finish(std::exception_ptr thrown) {
    {
      const std::lock_guard hold(lock);
      over = true;
      failure = std::move(thrown);
    }
    changed.notify_all();
  }
  // False when the time ran out first.
  bool wait(std::chrono::milliseconds most) {
    std::unique_lock hold(lock);
    return changed.wait_for(hold, most, [this] { return over; });
  }
};

// Joins the job's thread however the watching ends; when it ends by an
// exception, the job is first asked to stop so the wait is short.
struct JobThread {
  StopRequest& stop;
  std::thread thread;
  ~JobThread() {
    if (!thread.joinable()) return;
    stop = true;
    thread.join();
  }
};

}  // namespace

bool run_watched(const std::function<void(const StopRequest& stop)>& job, const std::function<void()>& draw) {
  StopRequest stop{false};
  // An Esc typed ahead, before the job began, stops it before its first piece.
  bool escaped = take_waiting_key(keycode::esc);
  if (escaped) stop = true;
  draw_at_once(draw);

  JobEnd end;
  JobThread worker{stop, {}};
  try {
    worker.thread = std::thread([&] {
      host::block_signals_in_worker_thread();
      std::exception_ptr thrown;
      try {
        job(stop);
      } catch (...) {
        thrown = std::current_exception();
      }
      end.finish(std::move(thrown));
    });
  } catch (const std::system_error&) {
    job(stop);  // no thread to be had: the job in turn, its end drawn after
    draw_at_once(draw);
    return escaped;
  }
  while (!end.wait(kWatchInterval)) {
    if (!escaped && take_waiting_key(keycode::esc)) {
      escaped = true;
      stop = true;
    }
    draw_at_once(draw);
  }
  worker.thread.join();
  if (end.failure) std::rethrow_exception(end.failure);
  draw_at_once(draw);
  return escaped;
}
