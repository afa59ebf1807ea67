#include "config/config_dialogs.h"

#include "screen/sound.h"

// Not built yet: both answer with an error beep.
void config_save_dialog() { beep_error(); }
void config_load_dialog() { beep_error(); }
