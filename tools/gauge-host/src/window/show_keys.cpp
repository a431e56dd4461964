#include "window/show_keys.h"

#include <windows.h>

#include <cstdio>

namespace gauge_host {

namespace {

const show_key keys[] = {
    {'O', "O", show_action::overlay,
     "outline every mouse area with its record number and cursor (again: hide them)"},
    {'S', "S", show_action::screenshot,
     "save the window's picture as show-NNN.png in the current folder, as render draws it"},
    {'P', "P", show_action::pause, "pause the panel frames and the aircraft (again: go on)"},
    {'N', "N", show_action::step, "while paused: run one frame"},
    {'L', "L", show_action::light, "switch between day and night (the token panel says which)"},
    {VK_ESCAPE, "Esc", show_action::close, "close the window at once (as closing it does)"},
};

}  // namespace

std::span<const show_key> show_keys() { return keys; }

const show_key* show_key_for(unsigned virtual_key) {
    for (const auto& k : keys)
        if (k.virtual_key == virtual_key) return &k;
    return nullptr;
}

std::vector<std::string> show_keys_help() {
    std::vector<std::string> out;
    for (const auto& k : keys) {
        char line[160];
        std::snprintf(line, sizeof line, "%-4s %s", k.name, k.help);
        out.push_back(line);
    }
    return out;
}

}  // namespace gauge_host
