#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/dos/retry_on_eintr.h"
#include "platform/host/ending_signals.h"

namespace terminal {
namespace {

// ---- State the handlers read: plain data only ----
struct RestoreState {
  termios original{};
  bool have_original = false;
  char sequence[256] = {};
  size_t sequence_length = 0;
};
RestoreState restore;
volatile sig_atomic_t held = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t continued = 0;
int wake_pipe[2] = {-1, -1};

// What was installed before, for every signal that has one of our handlers.
struct Previous {
  struct sigaction action {};
  bool saved = false;
};
std::array<Previous, NSIG> previous;

void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = dos::retry_on_eintr([&] { return ::write(fd, data, length); });
    if (written <= 0) return;
    data += written;
    length -= static_cast<size_t>(written);
  }
}

void set_action(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal_number, &action, nullptr);
}

void give_back(int how) {
  if (!held) return;
  held = 0;
  write_all(STDOUT_FILENO, restore.sequence, restore.sequence_length);
  if (restore.have_original) ::tcsetattr(STDIN_FILENO, how, &restore.original);
}

void wake() {
  char byte = 1;
  ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
  (void)ignored;
}

// Gives the terminal back, then lets the signal do what it would have done.
void on_ending_signal(int signal_number) {
  give_back(TCSAFLUSH);
  set_action(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered as the handler returns
}

// Gives the terminal back and stops; the program carries on here after SIGCONT.
void on_stop_signal(int signal_number) {
  int saved_errno = errno;
  give_back(TCSADRAIN);  // keys typed before the stop are kept
  set_action(signal_number, SIG_DFL);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  ::raise(signal_number);
  set_action(signal_number, on_stop_signal);
  errno = saved_errno;
}

void on_continue_signal(int) {
  int saved_errno = errno;
  continued = 1;
  wake();
  errno = saved_errno;
}

void on_resize_signal(int) {
  int saved_errno = errno;
  resized = 1;
  wake();
  errno = saved_errno;
}

// Installs handler unless the signal is ignored (by the user's shell, by the
// DOS layer for SIGXFSZ, by the program for Ctrl+C): an ignored signal ends nothing.
void install_unless_ignored(int signal_number, void (*handler)(int)) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  Previous& slot = previous[static_cast<size_t>(signal_number)];
  if (!slot.saved) slot.action = current;
  slot.saved = true;
  set_action(signal_number, handler);
}

bool make_wake_pipe() {
  if (wake_pipe[0] >= 0) return true;
  if (::pipe(wake_pipe) != 0) return false;
  for (int fd : wake_pipe) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

}  // namespace

void prepare_signal_restore(const termios* original, std::string_view sequence) {
  restore.have_original = original != nullptr;
  if (original != nullptr) restore.original = *original;
  restore.sequence_length = std::min(sequence.size(), sizeof restore.sequence);
  std::memcpy(restore.sequence, sequence.data(), restore.sequence_length);
}

void set_terminal_taken(bool is_taken) { held = is_taken ? 1 : 0; }

bool terminal_taken() { return held != 0; }

void restore_terminal_modes() {
  if (restore.have_original) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &restore.original);
}

bool install_signal_handlers() {
  if (!make_wake_pipe()) return false;
  host::for_each_ending_signal([](int signal_number) { install_unless_ignored(signal_number, on_ending_signal); });
  install_unless_ignored(SIGTSTP, on_stop_signal);
  install_unless_ignored(SIGCONT, on_continue_signal);
  install_unless_ignored(SIGWINCH, on_resize_signal);
  return true;
}

void uninstall_signal_handlers() {
  for (size_t signal_number = 1; signal_number < previous.size(); ++signal_number) {
    Previous& slot = previous[signal_number];
    if (!slot.saved) continue;
    slot.saved = false;
    // Someone else may have set the signal since (the DOS layer ignores
    // SIGXFSZ when it opens its first file): that setting stays.
    struct sigaction current {};
    if (::sigaction(static_cast<int>(signal_number), nullptr, &current) != 0) continue;
    auto handler = current.sa_handler;
    if (handler == on_ending_signal || handler == on_stop_signal || handler == on_continue_signal ||
        handler == on_resize_signal)
      ::sigaction(static_cast<int>(signal_number), &slot.action, nullptr);
  }
}

int signal_wake_fd() { return wake_pipe[0]; }

SignalEvents take_signal_events() {
  SignalEvents events;
  if (!resized && !continued) return events;
  char drain[64];
  while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  events.resized = resized != 0;
  events.continued = continued != 0;
  resized = 0;
  continued = 0;
  return events;
}

}  // namespace terminal
