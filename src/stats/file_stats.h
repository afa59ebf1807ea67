#pragma once
// The FileStat command: counts the byte values of one whole file and shows
// the counts, the figures and a histogram on two full-screen pages. The file
// is only read.

void file_stats(const char* name);
