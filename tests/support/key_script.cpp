/*
 * Feeds scripted input through the backend's keys-exhausted hook, which runs each time the program
 * waits with no key queued. The hook pushes the next input and returns true, or returns false once
 * the script is spent. KeyScript records the last frame before each key, script_steps runs a look
 * before a step's keys, and trace_inputs snapshots every wait and the end of one run.
 */
#include "support/key_script.h"

#include <gtest/gtest.h>

#include "platform/pc/pc.h"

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

Trace trace_inputs(pc::HeadlessBackend& backend, std::vector<pc::InputEvent> inputs,
                   const std::function<int()>& screen) {
  pc::attach(backend);
  Trace trace;
  // Beeps are counted from here, so earlier runs on the same backend add nothing.
  const std::size_t beeps_before = backend.beeps().size();
  std::size_t next = 0;
  backend.on_keys_exhausted([&] {
    if (next == inputs.size()) return false;
    trace.screens.push_back(snapshot(backend.last_frame()));
    const pc::InputEvent input = inputs[next++];
    if (input.is_mouse) {
      backend.push_mouse(input.mouse);
    } else {
      backend.push_key(input.key);
    }
    return true;
  });
  trace.result = screen();
  trace.screens.push_back(snapshot());
  EXPECT_EQ(next, inputs.size()) << "the screen left before its script was used up";
  // The hook captures this call's locals by reference, so it is removed before they go away.
  backend.on_keys_exhausted(nullptr);
  trace.beeps = backend.beeps().size() - beeps_before;
  return trace;
}

}  // namespace testsupport
