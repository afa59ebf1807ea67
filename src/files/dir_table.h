#pragma once
// The directory table of the listing: at most 500 files of the working
// directory with their DOS names, dates and sizes, and its sort orders.
#include <cstdint>

#include "state/text_sizes.h"

// The DOS pattern of the last scan (work_dir joined with "*.*").
extern PathText search_pattern;

// Fills work_dir with the current directory when it is empty, then sets
// search_pattern to work_dir joined with "*.*".
void build_search_pattern();
// Reads the files matching the pattern into the table, sorted by name;
// returns how many (0 when none or the search failed).
int16_t dir_scan(const char* pattern);
