#pragma once
// Removes a partly written output when a signal ends the program while it
// writes (Ctrl+C, a hang-up, a kill), as it is removed when a write fails:
// nothing half-made is left under the output's name.
namespace host {

class RemoveOnInterrupt {
 public:
  // Until the object goes away, SIGINT, SIGTERM, SIGHUP and SIGQUIT remove
  // the path, then end the program as the signal would have.
  explicit RemoveOnInterrupt(const char* path) noexcept;
  ~RemoveOnInterrupt();
  RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
  RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;
};

}  // namespace host
