#include "config/install_screens.h"

#include "screen/sound.h"

// Not built yet: each screen answers with an error beep.
void install_colors() { beep_error(); }
void color_sample() { beep_error(); }
void install_sound() { beep_error(); }
void install_paths() { beep_error(); }
void install_keys() { beep_error(); }
void install_method() { beep_error(); }
