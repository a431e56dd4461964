// The cursors a gauge's mouse areas name, as real Windows cursors: the
// system's where Windows has one, drawn arrows where it has none.
#pragma once

#include <windows.h>

#include "gauges.h"

namespace gauge_host {

// The cursor for a CURSOR_* code; CURSOR_NONE and unknown codes give the
// normal arrow. Made once, kept for the program's life.
HCURSOR cursor_for(UINT32 code);

}  // namespace gauge_host
