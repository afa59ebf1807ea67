#include "platform/terminal/host_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "platform/dos/retry_on_eintr.h"

namespace terminal {
namespace {

// The terminal while echo is off, for the signal handlers: its modes as the
// user had them, its modes without echo, and the prompt to show again after
// a stop.
int echo_off_fd = -1;
struct termios user_modes {};
struct termios quiet_modes {};
const char* current_prompt = "";

// The signals handled while echo is off, and what was in place for them.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
struct sigaction previous_actions[std::size(kSignals)]{};

// Only calls that are safe in a signal handler.
void write_all(int fd, const char* text) noexcept {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = dos::retry_on_eintr([&] { return ::write(fd, text, left); });
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void set_handler(int signal_number, void (*handler)(int), struct sigaction* previous) noexcept {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, previous);
}

// A signal that ends the process: the terminal is put back, and the signal
// goes to what was in place before (the default, or a handler that cleans
// up and ends the process itself) once this handler returns.
void restore_and_reraise(int signal_number) {
  if (echo_off_fd >= 0) ::tcsetattr(echo_off_fd, TCSAFLUSH, &user_modes);
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (kSignals[i] == signal_number) ::sigaction(signal_number, &previous_actions[i], nullptr);
  ::raise(signal_number);
}

// Ctrl+Z: the process stops with the terminal as the user had it.
void stop_with_echo_back(int signal_number) {
  const int saved_errno = errno;
  ::tcsetattr(echo_off_fd, TCSAFLUSH, &user_modes);
  set_handler(signal_number, SIG_DFL, nullptr);
  sigset_t stop_signal;
  sigemptyset(&stop_signal);
  sigaddset(&stop_signal, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &stop_signal, nullptr);
  ::raise(signal_number);  // stopped here until continued
  ::sigprocmask(SIG_BLOCK, &stop_signal, nullptr);
  set_handler(signal_number, stop_with_echo_back, nullptr);
  errno = saved_errno;
}

// Continued after any stop (Ctrl+Z, or a SIGSTOP that could not be caught,
// after which the shell has put back modes of its own): echo goes off again
// before anything more is typed, and the prompt is shown again, since what
// was typed before is dropped.
void resume_without_echo(int) {
  const int saved_errno = errno;
  ::tcsetattr(echo_off_fd, TCSAFLUSH, &quiet_modes);
  write_all(echo_off_fd, current_prompt);
  errno = saved_errno;
}

// Echo off on `fd` for its lifetime, with the handlers that keep the
// terminal usable whatever signal comes. A signal the process was started
// with ignored stays ignored.
class EchoOff {
 public:
  EchoOff(int fd, const char* prompt) noexcept {
    if (::tcgetattr(fd, &user_modes) != 0) return;
    active_ = true;
    // The signals wait while the handlers and the modes change together.
    const Blocked blocked;
    quiet_modes = user_modes;
    quiet_modes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    quiet_modes.c_lflag |= ICANON;
    current_prompt = prompt;
    echo_off_fd = fd;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      set_handler(kSignals[i], handler_for(kSignals[i]), &previous_actions[i]);
      if (previous_actions[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &previous_actions[i], nullptr);
    }
    ::tcsetattr(fd, TCSAFLUSH, &quiet_modes);
  }
  ~EchoOff() {
    if (!active_) return;
    const Blocked blocked;
    ::tcsetattr(echo_off_fd, TCSAFLUSH, &user_modes);
    echo_off_fd = -1;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &previous_actions[i], nullptr);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  static constexpr void (*handler_for(int signal_number))(int) {
    if (signal_number == SIGTSTP) return stop_with_echo_back;
    if (signal_number == SIGCONT) return resume_without_echo;
    return restore_and_reraise;
  }

  // Holds kSignals back for a scope; one that came meanwhile is delivered
  // when the scope ends, to the handler then in place.
  class Blocked {
   public:
    Blocked() noexcept {
      sigset_t set;
      sigemptyset(&set);
      for (const int signal_number : kSignals) sigaddset(&set, signal_number);
      ::sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~Blocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

   private:
    sigset_t saved_{};
  };

  bool active_ = false;
};

// Reads up to the line end; false when the input ends (or fails) before any
// byte of the line came. Past `limit` bytes the rest of the line is read
// and dropped when `drain`; otherwise reading stops there.
bool read_line(int fd, std::size_t limit, bool drain, SecretLine& line) {
  limit = std::min(limit, host::kSecretLineMax);
  bool got_any = false;
  for (;;) {
    char c = 0;
    const ssize_t n = dos::retry_on_eintr([&] { return ::read(fd, &c, 1); });
    if (n <= 0) return got_any;
    got_any = true;
    if (c == '\n') break;
    if (line.text.size() < limit) {
      line.text.push_back(c);
      continue;
    }
    line.too_long = true;
    if (!drain) break;
  }
  if (!line.too_long && line.text.back() == '\r') line.text.pop_back();
  return true;
}

}  // namespace

bool is_terminal(int fd) noexcept { return ::isatty(fd) == 1; }

std::size_t terminal_columns(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool has_controlling_terminal() noexcept {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<SecretLine> read_terminal_line(const char* prompt, std::size_t limit, bool echo) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  write_all(fd, prompt);
  SecretLine line;
  bool got = false;
  {
    std::optional<EchoOff> quiet;
    if (!echo) quiet.emplace(fd, prompt);
    // A terminal line is at most a few KiB; reading it to its end leaves
    // nothing of it for the shell.
    got = read_line(fd, limit, true, line);
  }
  if (!echo) write_all(fd, "\n");  // the Enter the user typed was not shown
  ::close(fd);
  if (!got) return std::nullopt;
  return line;
}

std::optional<SecretLine> read_input_line(std::size_t limit) {
  SecretLine line;
  if (!read_line(STDIN_FILENO, limit, false, line)) return std::nullopt;
  return line;
}

}  // namespace terminal
