#pragma once
// The figures of the statistics screen as text: plain lines for people and
// one JSON object per file for programs. The figures are byte_stats's, the
// ones the screen shows, with the table's counts exact rather than scaled.
#include <ostream>

#include "stats/byte_stats.h"

void print_stats_text(std::ostream& out, const char* name, const ByteCounts& counts);
// One line: {"file": ..., "characters": ..., ...}.
void print_stats_json(std::ostream& out, const char* name, const ByteCounts& counts);
