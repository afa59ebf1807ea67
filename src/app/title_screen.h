#pragma once
// The animated title screen: a small box travels along the bottom, climbs,
// and the full-screen title window explodes from the centre; any key ends it.
void title_screen();
