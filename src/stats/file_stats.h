#pragma once
// The FileStat command: byte counts of one file, its figures and a histogram.
void file_stats(const char* name);
