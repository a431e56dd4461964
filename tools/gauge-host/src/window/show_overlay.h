// The O key's overlay, worked out apart from any drawing: each mouse
// area's outline where the one compositor shows its gauge, and a label
// naming its record and cursor, placed inside its gauge's box and clear
// of every other label at any scale.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "scene/compose.h"

namespace gauge_host {

struct overlay_mark {
    PIXBOX outline{0, 0, 0, 0};  // output pixels
    bool group = false;          // a parent record's box, not a clickable area
    std::string label;           // "3 up-arrow", or "3" where the name does not fit
    bool labelled = false;       // false where not even the number fits
    PIXBOX label_at{0, 0, 0, 0};
};

// Every area of every loaded gauge, in drawing order; labels stay within
// window (output pixels) too. measure gives a text's size as drawn.
std::vector<overlay_mark> overlay_marks(const scene& s, const placement& p, PIXBOX window,
                                        const std::function<PIXPOINT(const std::string&)>& measure);

}  // namespace gauge_host
