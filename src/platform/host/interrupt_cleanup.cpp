#include "platform/host/interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace host {
namespace {

constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler may only touch what was set up before it was installed: a
// fixed buffer for the path and the handlers to put back.
char pending_path[PATH_MAX];
std::array<struct sigaction, kEndingSignals.size()> previous{};
volatile sig_atomic_t armed = 0;

void remove_and_end(int signal_number) {
  if (armed != 0) ::unlink(pending_path);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(signal_number, &plain, nullptr);
  ::raise(signal_number);
}

}  // namespace

RemoveOnInterrupt::RemoveOnInterrupt(const char* path) noexcept {
  if (path == nullptr || std::strlen(path) >= sizeof pending_path) return;
  std::memcpy(pending_path, path, std::strlen(path) + 1);
  armed = 1;
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kEndingSignals) sigaddset(&action.sa_mask, signal_number);
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &previous[i]);
    // A signal the program was started with ignored stays ignored.
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  if (armed == 0) return;
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    if (previous[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &previous[i], nullptr);
  armed = 0;
}

}  // namespace host
