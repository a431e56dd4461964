// The live window's keys: one table drives both what a key does and the
// help text that lists it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace gauge_host {

enum class show_action {
    overlay, screenshot, pause, step, light, toggle_window, close,
    // Placing the gauges of a panel.cfg.
    edit, select, nudge, undo, redo, save, reload
};

struct show_key {
    unsigned virtual_key;  // VK_* or an upper-case letter or digit
    const char* name;      // as the help shows it
    show_action action;
    const char* help;      // null: told with the row before
    bool ctrl = false;     // with Ctrl held
    bool editing = false;  // only while editing: else the key is the focused control's
    unsigned last_key = 0;  // a row of keys runs to this one; 0: the one key
    bool shift = false;     // held with Shift
};

std::span<const show_key> show_keys();
// The key's entry for Ctrl and Shift held or not, and the window editing
// or not. A row that asks for Shift wants it held; the others take the
// key with or without it (Shift+Tab, Shift+arrows).
const show_key* show_key_for(unsigned virtual_key, bool ctrl = false, bool editing = false, bool shift = false);
std::vector<std::string> show_keys_help();

}  // namespace gauge_host
