// The live window's keys: one table drives both what a key does and the
// help text that lists it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace gauge_host {

enum class show_action { overlay, screenshot, pause, step, light, toggle_window, close };

struct show_key {
    unsigned virtual_key;  // VK_* or an upper-case letter or digit
    unsigned last_key;     // a row of keys runs to this one; 0: the one key
    bool shift;            // held with Shift
    const char* name;      // as the help shows it
    show_action action;
    const char* help;
};

std::span<const show_key> show_keys();
// The key's row, as pressed with or without Shift; null for none.
const show_key* show_key_for(unsigned virtual_key, bool shift);
std::vector<std::string> show_keys_help();

}  // namespace gauge_host
