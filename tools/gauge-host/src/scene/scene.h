// A window of gauges: where each loaded gauge stands in the window's own
// pixel space, and the tokens they all share, as the simulator shares its
// variables between every gauge of a panel window. A panel.cfg window and
// modules laid side by side are both scenes; every command draws and
// drives one through the one frame loop (scene_runner.h) and the one
// compositor (compose.h).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "module/host.h"

namespace gauge_host {

struct scene_gauge {
    // Which scene_window it stands in; -1 where the scene is one window.
    int window = -1;
    // Null where the gauge could not be found or loaded: it is drawn as a
    // placeholder, and `missing` says why.
    std::shared_ptr<module_host> host;
    std::string gauge_name;  // which gauge of the module
    PIXBOX box{0, 0, 0, 0};  // in window pixels; the gauge is scaled into it
    std::string label;       // what the user wrote for it, e.g. a panel.cfg line
    std::string missing;
};

// The panel's light by night where neither the panel nor --night gives
// one: a dim, warm cockpit light.
inline constexpr RGB32 default_night_light = 0x3C5A82;  // R 130, G 90, B 60

// Which light the panel is seen in. By day, Day= of the panel's [Color]
// (white where absent); by night, --night, else its Night=, else
// default_night_light. Luminous= names a colour for an image flag the
// interface does not have: it is listed, never applied.
struct scene_light {
    bool night = false;
    RGB32 day = 0xFFFFFF;
    RGB32 night_colour = default_night_light;
    RGB32 colour() const { return night ? night_colour : day; }
};

// A panel window on the screen, when the scene is a whole screen of them.
struct scene_window {
    std::string name;   // "Window01"
    int number = 0;     // its NN
    std::string title;  // from [Window Titles]
    int toggle = 0;     // its place in [Window Titles] from 0: Shift+1 toggles 0
    // Where it stands, in the scene's pixels (the screen's); fractional,
    // so that a picture at any factor places it alike.
    double x = 0, y = 0, w = 1, h = 1;
    int space_w = 1, space_h = 1;  // its own space, in which its gauge boxes stand
    std::optional<image> background;
    RGB32 background_color = 0;
    bool shown = true;
};

// The outside world where no window covers the screen: a plain sky, as a
// screen of windows is seen by day and by night.
inline constexpr RGB32 outside_by_day = 0xB48C6E;    // R 110, G 140, B 180
inline constexpr RGB32 outside_by_night = 0x1E1410;  // R 16, G 20, B 30

struct scene {
    std::string name;  // e.g. "Window00", the panel's name or the module file names
    std::string title;  // what a window showing it is called
    int width = 0;     // the window's pixel space (the screen's, for a screen)
    int height = 0;
    std::optional<image> background;  // stretched over the whole window
    RGB32 background_color = 0;       // where no background bitmap is given
    // A whole screen of panel windows, in stacking order, the bottom one
    // first; then each gauge names its window, its box is in that
    // window's space, and the gauges stand in stacking order too. Empty:
    // the scene is one window, and background is its own.
    std::vector<scene_window> windows;
    std::vector<scene_gauge> gauges;  // in drawing order
    std::map<ID32, double> tokens;    // shared by every gauge of the scene
    scene_light light;
};

// Modules named on the command line as a window of their own: their
// gauges side by side, left to right in the order given, each at its own
// size, top-aligned, with a gap between them. One module is a window of
// one gauge at its own size, whose window pixels are its gauge pixels.
// private_copy: each is loaded from a copy of its own, so that a build
// can overwrite the file while it is shown.
scene modules_scene(const std::vector<std::string>& paths, bool private_copy = false);

// The gauge under a window point, last drawn first, and the point in that
// gauge's own pixels.
struct scene_hit {
    int gauge = -1;  // index in scene::gauges, or -1
    PIXPOINT gauge_point{0, 0};
};

}  // namespace gauge_host
