#pragma once
// The Install menu's editing screens. Each edits work_config only and draws
// in the colors of live_config, so new settings take effect when Retain or
// Load&Use makes them live; the stored keys are read from work_config and
// are usable at once.

// The six colors (command 502); Ctrl+D shows them in color_sample.
void install_colors();
// A window drawn in the colors of work_config, waiting for one key.
void color_sample();
// Whether errors beep (503).
void install_sound();
// The directory of the help and manual files (504).
void install_paths();
// The ten stored keys A to J (505).
void install_keys();
// The method proposed at start-up (506).
void install_method();
