#pragma once
// The Install menu's editing screens: each edits work_config only.
void install_colors();
void color_sample();
void install_sound();
void install_paths();
void install_keys();
void install_method();
