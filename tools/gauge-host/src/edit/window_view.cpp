#include "edit/window_view.h"

namespace gauge_host {

window_scene_view::window_scene_view(scene& s, std::size_t window) : scene_(s), window_(window) {
    for (const auto& g : s.gauges) loaded_.push_back(g.box);
}

std::optional<int> window_scene_view::gauge_of(gauge_ref line) const {
    if (line.window != window_ || line.gauge >= scene_.gauges.size()) return std::nullopt;
    return int(line.gauge);
}

void window_scene_view::gauge_moved(gauge_ref line, const line_box& now) {
    const auto gauge = gauge_of(line);
    if (!gauge) return;
    PIXBOX& box = scene_.gauges[std::size_t(*gauge)].box;
    const PIXBOX& loaded = loaded_[std::size_t(*gauge)];
    // A change gives both measures or neither; a line without both is one
    // as read, whose measures the scene worked out from the gauge's own.
    box = {now.x, now.y, now.width && now.height ? *now.width : loaded.w,
           now.width && now.height ? *now.height : loaded.h};
}

}  // namespace gauge_host
