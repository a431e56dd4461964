/*
 * Moves the gauges of one window's own scene as its lines move: scene gauge i draws line i of that
 * window.
 */
#include "edit/window_view.h"

#include "scene/panel_scene.h"

namespace gauge_host {

std::optional<int> window_scene_view::gauge_of(gauge_ref line) const {
    // Lines of other windows, or past the scene's last gauge, have no gauge here.
    if (line.window != window_ || line.gauge >= scene_.gauges.size()) return std::nullopt;
    return int(line.gauge);
}

void window_scene_view::gauge_moved(gauge_ref line, const line_box& now) {
    const auto gauge = gauge_of(line);
    if (!gauge) return;
    scene_gauge& g = scene_.gauges[std::size_t(*gauge)];
    cfg_gauge as_written;
    as_written.x = now.x, as_written.y = now.y, as_written.width = now.width, as_written.height = now.height;
    g.box = gauge_line_box(as_written, g.host.get());
}

}  // namespace gauge_host
