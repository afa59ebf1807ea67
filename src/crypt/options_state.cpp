/*
 * Defines the option texts and mode shared by dialog and processor.
 */
#include "crypt/options_state.h"

char method_text[10] = "";
char key_text[41] = "";
char encrypt_dest[100] = "";
char decrypt_dest[100] = "";
char work_mode = 'E';
