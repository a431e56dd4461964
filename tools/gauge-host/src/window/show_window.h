// The live window: the gauges drawn and scaled to the window, the token
// panel beside them, the mouse and keys handed to the live panel.
#pragma once

#include "session/live_panel.h"

namespace gauge_host {

struct show_window_options {
    int scale = 1;     // window pixels per scene pixel when the window opens
    double rate = 18;  // panel frames a second
    std::string title;
};

// Opens the window and runs its message loop until it is closed; then
// closes the panel. Throws host_error when no window can be made.
void run_show_window(live_panel& panel, const show_window_options& options);

}  // namespace gauge_host
