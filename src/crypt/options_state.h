#pragma once
// What the encrypt/decrypt options propose and the processor uses: the
// method as decimal digits, the key, the two destination names and the mode.
extern char method_text[10];    // at most 9 characters
extern char key_text[41];       // at most 40 characters
extern char encrypt_dest[100];
extern char decrypt_dest[100];
extern char work_mode;          // 'E' encrypt, 'D' decrypt
