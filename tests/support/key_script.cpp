#include "support/key_script.h"

namespace testsupport {

KeyScript::KeyScript(pc::HeadlessBackend& backend, std::vector<uint16_t> keys) : keys_(std::move(keys)) {
  backend.on_keys_exhausted([this, &backend] {
    if (next_ == keys_.size()) return false;
    shots_.push_back(Shot{backend.last_frame()});
    backend.push_key(keys_[next_++]);
    return true;
  });
}

std::shared_ptr<std::size_t> script_steps(pc::HeadlessBackend& backend, std::vector<KeyStep> steps) {
  auto taken = std::make_shared<std::size_t>(0);
  backend.on_keys_exhausted([&backend, taken, steps = std::move(steps)] {
    if (*taken == steps.size()) return false;
    const auto& [look, keys] = steps[(*taken)++];
    if (look) look();
    for (uint16_t key : keys) backend.push_key(key);
    return true;
  });
  return taken;
}

}  // namespace testsupport
