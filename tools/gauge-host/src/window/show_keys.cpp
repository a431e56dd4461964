/*
 * Holds the live window's key table and answers two questions from it: which row a pressed key
 * matches, and how the help lists the rows. show_key_for scans the rows in order and returns the
 * first match, so where rows share a key, their Ctrl, editing and Shift conditions and their order
 * decide which one wins. show_keys_help turns each row that has help into aligned lines; rows
 * without help add nothing.
 */
#include "window/show_keys.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace gauge_host {

namespace {

// Order matters, because lookup takes the first matching row. 'S' appears twice and only ctrl
// tells the two apart. The Shift row runs from '1' to '9' through last_key. Right, Up and Down
// have null help and are listed under the Left row's text.
const show_key keys[] = {
    {'O', "O", show_action::overlay,
     "outline every mouse area with its record number and cursor (again: hide them)"},
    {'S', "S", show_action::screenshot,
     "save the window's picture as show-NNN.png in the current folder, as render draws it"},
    {'P', "P", show_action::pause, "pause the panel frames and the aircraft (again: go on)"},
    {'N', "N", show_action::step, "while paused: run one frame"},
    {'L', "L", show_action::light, "switch between day and night (the token panel says which)"},
    {'1', "Shift+1 to Shift+9", show_action::toggle_window,
     "on the whole screen: open or close the window of that [Window Titles]\n"
     "entry, as the simulator does (Shift+1 the main panel)",
     false, false, '9', true},
    {VK_ESCAPE, "Esc", show_action::close, "close the window at once (as closing it does; while editing: stop editing)"},
    {'E', "E", show_action::edit,
     "a panel.cfg: switch between flying and editing, where the mouse places the\n"
     "gauges (drag to move, the lower-right corner to size, Shift keeping the\n"
     "aspect) and calls no gauge"},
    {VK_TAB, "Tab", show_action::select, "editing: select the next gauge (Shift+Tab: the one before)", false, true},
    {VK_LEFT, "Left, Right, Up, Down", show_action::nudge,
     "editing: move the selected gauge by 1 (Shift: by 10)", false, true},
    {VK_RIGHT, "Right", show_action::nudge, nullptr, false, true},
    {VK_UP, "Up", show_action::nudge, nullptr, false, true},
    {VK_DOWN, "Down", show_action::nudge, nullptr, false, true},
    {'Z', "Ctrl+Z", show_action::undo, "undo the last change to the panel.cfg", true},
    {'Y', "Ctrl+Y", show_action::redo, "redo it", true},
    {'S', "Ctrl+S", show_action::save,
     "save the panel.cfg: only the numbers moved change, the version before\n"
     "stays as panel.cfg.bak; nothing is written over a file changed on disk", true},
    {'R', "R", show_action::reload, "read the panel.cfg again where it changed on disk, dropping the changes"},
};

}  // namespace

std::span<const show_key> show_keys() { return keys; }

const show_key* show_key_for(unsigned virtual_key, bool ctrl, bool editing, bool shift) {
    // A last_key of 0 makes the range the one key, since max picks virtual_key. Ctrl must match
    // exactly, but a row that needs neither editing nor Shift matches either way. For example, '5'
    // with Shift and no Ctrl falls in '1'..'9' and picks the toggle row.
    for (const auto& k : keys)
        if (virtual_key >= k.virtual_key && virtual_key <= std::max(k.virtual_key, k.last_key) && k.ctrl == ctrl &&
            (editing || !k.editing) && (shift || !k.shift))
            return &k;
    // No row matches, so key_message returns false and the key goes on to normal dispatch.
    return nullptr;
}

std::vector<std::string> show_keys_help() {
    std::vector<std::string> out;
    for (const auto& k : keys) {
        if (!k.help) continue;
        // A name wider than its column stands on a line of its own; the
        // help's lines line up after the column.
        const std::string name = k.name, pad(5, ' ');
        // A name of up to four characters is padded to five columns, so "Esc" becomes "Esc  ". A
        // longer name such as "Ctrl+Z" gets its own line, and the help starts after five spaces.
        std::string line = name.size() > 4 ? pad : (name + pad).substr(0, 5);
        if (name.size() > 4) out.push_back(name);
        // Each '\n' ends a line, and the next line starts with the pad so it aligns under the
        // first. The last piece is pushed after the loop, so a help with no newline gives a single
        // line.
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
