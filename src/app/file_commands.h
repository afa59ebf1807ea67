#pragma once
// The two ways the file commands reach a file, and what they then do with it.

// SelectMenu: the directory prompt, the scan and the listing; mode 'E', 'D'
// or 'B'. True when chosen_file names a file that opens.
bool choose_file_by_listing(char mode);
// Type Name: the file-name prompt. True when chosen_file names a file that opens.
bool choose_file_by_name();
// The options form for mode 'E' or 'D' and, when it is confirmed, the file
// processor on chosen_file; nothing when no file was chosen.
void encrypt_or_decrypt(bool chosen, char mode);
// The statistics of chosen_file; nothing when no file was chosen.
void show_statistics(bool chosen);
