#pragma once
// Removes a partly written output when a signal ends the program while it
// writes (Ctrl+C, a hang-up, a kill, a timer, a broken pipe), as it is
// removed when a write fails: nothing half-made is left behind.
#include <cstddef>
#include <string_view>

namespace host {

class RemoveOnInterrupt {
 public:
  // Until the object goes away, every signal whose default action ends the
  // program first removes the file `name` of the directory open as `dir_fd`,
  // then ends the program as it would have: through the handler that was
  // there before (the full screen's, which gives the terminal back), or by
  // the signal's default action. A signal that is ignored stays ignored.
  RemoveOnInterrupt(int dir_fd, const char* name) noexcept;
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

// While one lives, the handlers stay in place between outputs: a run that
// writes many files names each temporary in turn without installing and
// removing some sixty handlers for every one of them.
class HoldInterruptHandlers {
 public:
  HoldInterruptHandlers() noexcept;
  ~HoldInterruptHandlers();
  HoldInterruptHandlers(const HoldInterruptHandlers&) = delete;
  HoldInterruptHandlers& operator=(const HoldInterruptHandlers&) = delete;
};

// A line for standard error when SIGHUP, SIGINT or SIGTERM ends the program
// while the handlers are held: a run of many files says how far it got.
// Each call replaces the line (at most kEndingNoteMax bytes are kept); it is
// written after the temporary is removed, before the program ends.
inline constexpr std::size_t kEndingNoteMax = 255;
void set_ending_note(std::string_view text) noexcept;
void clear_ending_note() noexcept;

}  // namespace host
