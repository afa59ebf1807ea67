#include "platform/host/interrupt_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/host/ending_signals.h"

namespace host {
namespace {

// The handler may only touch what was set up before it was installed: the
// directory, a fixed buffer for the name and the handlers to chain to.
char pending_name[NAME_MAX + 1];
volatile sig_atomic_t pending_dir = -1;
volatile sig_atomic_t armed = 0;

struct Previous {
  struct sigaction action {};
  bool replaced = false;
};
std::array<Previous, NSIG> previous;

void end_as_before(int signal_number, siginfo_t* info, void* context) {
  const struct sigaction& before = previous[static_cast<std::size_t>(signal_number)].action;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal_number, info, context);
    return;
  }
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
    return;
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal_number, &plain, nullptr);
  ::raise(signal_number);  // delivered once this handler returns
}

// Two buffers for the ending note: the one the handler may read is never
// the one being written.
char notes[2][kEndingNoteMax + 1];
std::size_t note_lengths[2];
volatile sig_atomic_t note_shown = -1;  // the buffer in use; -1 for none

void write_note(int signal_number) {
  if (signal_number != SIGHUP && signal_number != SIGINT && signal_number != SIGTERM) return;
  const sig_atomic_t shown = note_shown;
  if (shown < 0) return;
  const char* text = notes[shown];
  std::size_t left = note_lengths[shown];
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= static_cast<std::size_t>(written);
  }
}

void remove_and_end(int signal_number, siginfo_t* info, void* context) {
  if (armed != 0) {
    armed = 0;
    ::unlinkat(pending_dir, pending_name, 0);
  }
  write_note(signal_number);
  end_as_before(signal_number, info, context);
}

void take_over(int signal_number, const struct sigaction& action) {
  Previous& slot = previous[static_cast<std::size_t>(signal_number)];
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  slot.action = current;
  slot.replaced = ::sigaction(signal_number, &action, nullptr) == 0;
}

// Handlers in place for a HoldInterruptHandlers (or the one RemoveOnInterrupt).
bool held = false;

void install() {
  struct sigaction action {};
  action.sa_sigaction = remove_and_end;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);  // one removal, not interrupted by a second signal
  for_each_ending_signal([&action](int signal_number) { take_over(signal_number, action); });
}

void restore() {
  for (std::size_t signal_number = 1; signal_number < previous.size(); ++signal_number) {
    Previous& slot = previous[signal_number];
    if (!slot.replaced) continue;
    slot.replaced = false;
    struct sigaction current {};
    // A handler set since then (one that ends the program) is left alone.
    if (::sigaction(static_cast<int>(signal_number), nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0 &&
        current.sa_sigaction == remove_and_end)
      ::sigaction(static_cast<int>(signal_number), &slot.action, nullptr);
  }
}

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(int dir_fd, const char* name) noexcept {
  if (name == nullptr || std::strlen(name) >= sizeof pending_name) return;
  armed = 0;  // the name is not looked at while it changes
  std::memcpy(pending_name, name, std::strlen(name) + 1);
  pending_dir = dir_fd;
  armed = 1;
  if (!held) install();
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  armed = 0;
  if (!held) restore();
}

HoldInterruptHandlers::HoldInterruptHandlers() noexcept {
  if (held) return;
  install();
  held = true;
}

HoldInterruptHandlers::~HoldInterruptHandlers() {
  if (!held) return;
  held = false;
  restore();
}

void set_ending_note(std::string_view text) noexcept {
  const int next = note_shown == 0 ? 1 : 0;
  const std::size_t length = text.size() < kEndingNoteMax ? text.size() : kEndingNoteMax;
  std::memcpy(notes[next], text.data(), length);
  note_lengths[next] = length;
  note_shown = next;
}

void clear_ending_note() noexcept { note_shown = -1; }

}  // namespace host
