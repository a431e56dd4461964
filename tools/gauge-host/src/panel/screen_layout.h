// Where the simulator puts a panel's windows on its screen: which windows
// there are, the share of the screen each covers, where it stands, which
// are open at start and how they stack. Pure arithmetic on a read panel,
// so that every rule can be checked against figures worked out by hand.
#pragma once

#include <string>
#include <vector>

#include "panel/panel_cfg.h"

namespace gauge_host {

// A rectangle in fractions of the screen: x from the left, y from the top.
struct screen_box {
    double x = 0, y = 0, w = 1, h = 1;
};

// The same in whole pixels of a screen of width x height: each edge
// rounded on its own, so that windows that meet on paper meet on screen.
PIXBOX screen_pixels(const screen_box& b, int width, int height);

struct screen_window {
    const cfg_window* window = nullptr;
    std::string title;   // its [Window Titles] entry
    int toggle = 0;      // its place in [Window Titles] from 0: Shift+1 is 0
    int space_w = 1, space_h = 1;  // the window's own space, in which its gauges stand
    screen_box box;
    bool shown = true;   // open at start
    int zorder = 0;
};

// The screen windows of a panel, in [Window Titles] order: Window00 on,
// up to the first number missing. Sections the titles do not name, titles
// without a section, and entries after a gap are warnings; a [VcockpitNN]
// is a texture of the 3D cockpit and never a screen window. Each window's
// space is left for the caller, who knows its background.
std::vector<screen_window> screen_windows(const panel_cfg& cfg, std::vector<std::string>& warnings);

// Where one window stands: its share of the screen from its space
// against the main window's (main_w x main_h), its place from window_pos
// or the position grid. Warnings as lay_out_screen gives them.
screen_box window_box(const panel_cfg& cfg, const cfg_window& window, int space_w, int space_h, double main_w,
                      double main_h, std::vector<std::string>& warnings);

// Lays out windows (in [Window Titles] order, the first the main window
// whose space spans the screen) and returns them in stacking order, the
// bottom one first. Contradictions and windows the screen cannot hold are
// warnings "file:line: ..." and are laid out as the simulator most
// plausibly does.
std::vector<screen_window> lay_out_screen(const panel_cfg& cfg, std::vector<screen_window> windows,
                                          std::vector<std::string>& warnings);

}  // namespace gauge_host
