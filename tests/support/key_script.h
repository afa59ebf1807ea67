#pragma once
// Scripted keys for screens that wait: the program is handed keys only when
// it waits with none left, so a test can look at the screen at each wait. A
// wait beyond the script fails the test (the headless backend throws).
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/pc/headless_backend.h"
#include "support/screen_snapshot.h"

namespace testsupport {

// One key at each wait, the screen recorded first.
class KeyScript {
 public:
  KeyScript(pc::HeadlessBackend& backend, std::vector<uint16_t> keys);
  const std::vector<Shot>& shots() const { return shots_; }
  bool finished() const { return next_ == keys_.size(); }

 private:
  std::vector<uint16_t> keys_;
  std::vector<Shot> shots_;
  std::size_t next_ = 0;
};

// A look and the keys that follow it, for each wait in turn.
using KeyStep = std::pair<std::function<void()>, std::vector<uint16_t>>;
// Installs the steps; returns a counter of the steps taken so far.
std::shared_ptr<std::size_t> script_steps(pc::HeadlessBackend& backend, std::vector<KeyStep> steps);

// Runs `look` the first time the program waits with no key left, then feeds
// `then` to let it finish.
inline void when_waiting(pc::HeadlessBackend& backend, std::function<void()> look,
                         std::initializer_list<uint16_t> then) {
  script_steps(backend, {KeyStep{std::move(look), std::vector<uint16_t>(then)}});
}

}  // namespace testsupport
