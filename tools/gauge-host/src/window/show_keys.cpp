#include "window/show_keys.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace gauge_host {

namespace {

const show_key keys[] = {
    {'O', 0, false, "O", show_action::overlay,
     "outline every mouse area with its record number and cursor (again: hide them)"},
    {'S', 0, false, "S", show_action::screenshot, "save the gauges as show-NNN.png in the current folder"},
    {'P', 0, false, "P", show_action::pause, "pause the panel frames and the aircraft (again: go on)"},
    {'N', 0, false, "N", show_action::step, "while paused: run one frame"},
    {'L', 0, false, "L", show_action::light, "switch between day and night (the token panel says which)"},
    {'1', '9', true, "Shift+1 to Shift+9", show_action::toggle_window,
     "on the whole screen: open or close the window of that [Window Titles]\n"
     "entry, as the simulator does (Shift+1 the main panel)"},
    {VK_ESCAPE, 0, false, "Esc", show_action::close, "close the window"},
};

}  // namespace

std::span<const show_key> show_keys() { return keys; }

const show_key* show_key_for(unsigned virtual_key, bool shift) {
    for (const auto& k : keys)
        if (k.shift == shift && virtual_key >= k.virtual_key && virtual_key <= std::max(k.virtual_key, k.last_key))
            return &k;
    return nullptr;
}

std::vector<std::string> show_keys_help() {
    std::vector<std::string> out;
    for (const auto& k : keys) {
        // A name wider than its column stands on a line of its own; the
        // help's lines line up after the column.
        const std::string name = k.name, pad(5, ' ');
        std::string line = name.size() > 4 ? pad : (name + pad).substr(0, 5);
        if (name.size() > 4) out.push_back(name);
        for (const char* c = k.help; *c; ++c) {
            if (*c != '\n') {
                line += *c;
                continue;
            }
            out.push_back(line);
            line = pad;
        }
        out.push_back(line);
    }
    return out;
}

}  // namespace gauge_host
