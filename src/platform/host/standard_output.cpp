/*
 * Buffers output for descriptor 1 and writes it out on overflow, sync, finish and destruction, all
 * through drain, which keeps the errno of the first failed write; once that is set, each later
 * drain drops what was buffered.
 */
#include "platform/host/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos/retry_on_eintr.h"
#include "platform/host/standard_streams.h"

namespace host {

StandardOutput::StandardOutput() noexcept : closed_(standard_stream_was_closed(STDOUT_FILENO)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::~StandardOutput() { drain(); }

bool StandardOutput::drain() noexcept {
  const char* next = pbase();
  const char* const end = pptr();
  // Pending output to a descriptor closed at start fails as EBADF without touching the /dev/null
  // behind it.
  if (closed_ && next < end && error_ == 0) error_ = EBADF;
  while (error_ == 0 && next < end) {
    const ssize_t written =
        dos::retry_on_eintr([&] { return ::write(STDOUT_FILENO, next, static_cast<std::size_t>(end - next)); });
    // A write of zero bytes counts as EIO, so the loop cannot spin forever.
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      break;
    }
    next += written;
  }
  // Reset even after a failure, so dropped output never fills the buffer.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

StandardOutput::int_type StandardOutput::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  // Called with eof, it only drains; not_eof reports success.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

bool StandardOutput::finish() noexcept { return drain(); }

}  // namespace host
