#pragma once
// The keys the full-screen program holds for the whole run: the key in use
// (proposed again by the next Encrypt or Decrypt) and the ten stored keys of
// both configurations.

// Clears all of them with a clear the compiler may not leave out: called
// once, when the run ends.
void forget_run_keys() noexcept;
