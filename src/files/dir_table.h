#pragma once
// The directory table of the listing: at most 500 files of the working
// directory with their DOS names, dates and sizes, and its sort orders.
#include <cstddef>
#include <cstdint>

#include "platform/dos/dos_host.h"
#include "state/text_sizes.h"

// One listed file.
struct DirEntry {
  char name[13];      // 8.3 name as DOS gives it; "  Deleted" after a wipe
  char date_text[9];  // last write as "MM/DD/YY"; "--------" after a wipe
  uint32_t size_k;    // size in whole KiB, rounded up; 0 after a wipe
};
static_assert(sizeof(DirEntry) == 28);

inline constexpr int16_t kDirTableCapacity = 500;

// The files of the last scan: the first `count` entries are valid.
struct DirTable {
  int16_t count;
  DirEntry entries[kDirTableCapacity];
};
static_assert(sizeof(DirTable) == 4 + 500 * sizeof(DirEntry));

// One table for the whole run, overwritten by every scan.
extern DirTable dir_table;

// How many files the last scan found, also those past the 500 the table
// keeps, so that the listing can say when it is cut.
extern int32_t dir_files_found;

// The DOS pattern of the last scan (work_dir joined with "*.*").
extern PathText search_pattern;

// What the sort box proposes: 'N' name, 'D' date, 'F' size; and the
// direction, 'F' ascending or 'B' descending. Both last for the whole run.
extern char sort_key;
extern char sort_direction;

// Fills work_dir with the current directory when it is empty, then sets
// search_pattern to work_dir joined with "*.*".
void build_search_pattern();
// Reads the ordinary files matching the pattern (no hidden or system files,
// no directories) into the table, at most 500, sorted by name; returns how
// many (0 when none or the search failed). Files past the 500th are counted
// in dir_files_found.
int16_t dir_scan(const char* pattern);

// The host file an entry of the last scan was listed for, found by the
// entry's name (unique within a scan); nullptr for a name the scan did not
// list, such as a wiped entry's marker. What the listing does to an entry it
// does to this file, never to another one that took over its DOS name.
const dos::HostFile* listed_file(const DirEntry& entry);
// False when the entry was listed and `dos_path` (its name joined onto
// work_dir) now reaches another file or nothing; true otherwise.
bool still_reaches_listed_file(const DirEntry& entry, const char* dos_path);

// Whole KiB that hold `bytes`, rounded up; capped at the largest 32-bit count.
uint32_t size_in_k(uint64_t bytes);
// A DOS date word as "MM/DD/YY" (two-digit year).
void format_date_text(uint16_t dos_date, char (&text)[9]);
// The six-character size column of a list line: "%5uK" below 100000K, else
// in M, rounded up, and from 100000M on in G ("  977M", " 4096G"), so a list
// line keeps its width whatever the size.
void format_size_column(uint32_t size_k, char (&text)[7]);

// Three-way orders of two entries: negative, zero or positive.
int cmp_name_up(const DirEntry& a, const DirEntry& b);
int cmp_name_down(const DirEntry& a, const DirEntry& b);
// By two-digit year, month, day: the year 2000 sorts before 1999.
int cmp_date_up(const DirEntry& a, const DirEntry& b);
int cmp_date_down(const DirEntry& a, const DirEntry& b);
int cmp_size_up(const DirEntry& a, const DirEntry& b);
int cmp_size_down(const DirEntry& a, const DirEntry& b);

using DirOrder = int (*)(const DirEntry&, const DirEntry&);
// Sorts the valid entries of the table in place (not stable).
void dir_sort(DirOrder order);

// The "Directory Sort" box: re-sorts the table by the key chosen, in the
// current direction, or leaves it as it is on Esc; S switches the direction
// and asks again.
void dir_sort_menu();
