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

struct scene {
    std::string name;  // e.g. "Window00" or the module file names
    int width = 0;     // the window's pixel space
    int height = 0;
    std::optional<image> background;  // stretched over the whole window
    RGB32 background_color = 0;       // where no background bitmap is given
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
