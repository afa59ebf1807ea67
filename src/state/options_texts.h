#pragma once
// What the encrypt/decrypt options propose and the processor uses: the
// method as decimal digits, the key, the two destination names and the mode.
#include "state/text_sizes.h"

extern char method_text[10];  // at most 9 characters
extern char key_text[kKeyTextSize];
extern PathText encrypt_dest;
extern PathText decrypt_dest;
extern char work_mode;  // 'E' encrypt, 'D' decrypt
