#include "platform/terminal/host_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

namespace host {
namespace {

// The terminal's modes while echo is off, for the signal handler that puts
// them back before the process ends.
int echo_off_fd = -1;
struct termios saved_modes {};

void restore_and_reraise(int signal_number) {
  if (echo_off_fd >= 0) ::tcsetattr(echo_off_fd, TCSAFLUSH, &saved_modes);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

void write_all(int fd, const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Reads up to the line end; false when the input ends (or fails) before any
// byte of the line came.
bool read_line(int fd, std::size_t limit, SecretLine& line) {
  bool got_any = false;
  for (;;) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return got_any;
    got_any = true;
    if (c == '\n') break;
    if (line.text.size() < limit)
      line.text.push_back(c);
    else
      line.too_long = true;
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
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

  struct termios modes {};
  const bool have_modes = !echo && ::tcgetattr(fd, &modes) == 0;
  struct sigaction previous[std::size(kRestoringSignals)] {};
  if (have_modes) {
    saved_modes = modes;
    echo_off_fd = fd;
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i)
      ::sigaction(kRestoringSignals[i], &action, &previous[i]);
    struct termios quiet = modes;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    quiet.c_lflag |= ICANON;
    ::tcsetattr(fd, TCSAFLUSH, &quiet);
  }

  SecretLine line;
  const bool got = read_line(fd, limit, line);

  if (have_modes) {
    ::tcsetattr(fd, TCSAFLUSH, &modes);
    echo_off_fd = -1;
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i)
      ::sigaction(kRestoringSignals[i], &previous[i], nullptr);
  }
  if (!echo) write_all(fd, "\n");  // the Enter the user typed was not shown
  ::close(fd);
  if (!got) return std::nullopt;
  return line;
}

std::optional<SecretLine> read_input_line(std::size_t limit) {
  SecretLine line;
  if (!read_line(STDIN_FILENO, limit, line)) return std::nullopt;
  return line;
}

}  // namespace host
