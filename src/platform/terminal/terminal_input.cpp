// The backend's input: terminal bytes decoded into keys and mouse events,
// the lone Esc told from the start of a sequence by a pause.
#include "platform/terminal/terminal_backend.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal/terminal_signals.h"

namespace terminal {
namespace {

constexpr int kEscapeTimeoutMs = 50;

}  // namespace

void TerminalBackend::pump_input(int timeout_ms) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
  int ready = ::poll(fds, 2, timeout_ms);
  if (ready < 0) return;  // interrupted: the caller loops
  if (fds[1].revents & POLLIN) service_signals();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    uint8_t buffer[512];
    ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) throw TerminalClosed();
    if (count > 0) {
      decoder_.feed(buffer, static_cast<size_t>(count), keys_);
      last_input_us_ = now_us();
    }
  }
  if (decoder_.pending() && now_us() - last_input_us_ >= kEscapeTimeoutMs * 1000u) decoder_.timeout(keys_);
  if (too_small_) keys_.clear();  // typed at the notice: dropped, never queued
}

// What the terminal still holds when the screen comes back was typed while
// the notice showed: it is read and dropped, an unfinished sequence with it.
void TerminalBackend::drop_unseen_input() {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (::poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) break;
    uint8_t buffer[512];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) break;  // an end or an error is met by the next wait
    decoder_.feed(buffer, static_cast<size_t>(count), keys_);
  }
  (decoder_.timeout)(keys_);
  keys_.clear();
}

pc::InputEvent TerminalBackend::wait_input() {
  start();
  // While the terminal is too small, keys are read and dropped.
  while (keys_.empty() || too_small_) {
    int timeout = -1;
    if (decoder_.pending()) {
      uint64_t waited_ms = (now_us() - last_input_us_) / 1000u;
      timeout = waited_ms >= kEscapeTimeoutMs ? 0 : static_cast<int>(kEscapeTimeoutMs - waited_ms);
    }
    pump_input(timeout);
  }
  pc::InputEvent event = keys_.front();
  keys_.pop_front();
  return event;
}

void TerminalBackend::drop_mouse_events() {
  while (!keys_.empty() && keys_.front().is_mouse) keys_.pop_front();
}

bool TerminalBackend::key_ready() {
  start();
  drop_mouse_events();
  if (keys_.empty() || too_small_) pump_input(0);
  drop_mouse_events();
  return !keys_.empty() && !too_small_;
}

bool TerminalBackend::take_key(uint16_t code) {
  start();
  pump_input(0);
  if (too_small_) return false;
  for (auto at = keys_.begin(); at != keys_.end(); ++at) {
    if (at->is_mouse || at->key != code) continue;
    keys_.erase(at);
    return true;
  }
  return false;
}

}  // namespace terminal
