#include "state/options_texts.h"

char method_text[10] = "";
char key_text[kKeyTextSize] = "";
PathText encrypt_dest = "";
PathText decrypt_dest = "";
char work_mode = 'E';
