// The substitute PC: BIOS video, keyboard, clock and speaker state over a backend.
