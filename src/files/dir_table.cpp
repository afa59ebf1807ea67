#include "files/dir_table.h"

#include "platform/fixed_text.h"
#include "state/file_texts.h"

PathText search_pattern = "*.*";

void build_search_pattern() {
  copy_text(search_pattern, work_dir);
  path_join(search_pattern, "*.*");
}

// Not built yet: no listing, so the command reports no files.
int16_t dir_scan(const char*) { return 0; }
