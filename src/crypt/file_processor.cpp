#include "crypt/file_processor.h"

#include "screen/sound.h"

// Not built yet: the command answers with an error beep.
void process_file(PathText&, PathText&, const char*, uint8_t) { beep_error(); }
