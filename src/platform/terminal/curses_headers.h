#pragma once
// curses and terminfo, for the backend's files. term.h defines macros named
// like terminfo capabilities; they are taken back here, out of the way of
// ordinary identifiers.
#include <curses.h>
#include <term.h>

#undef lines
#undef columns
#undef cursor_visible
#undef timeout
