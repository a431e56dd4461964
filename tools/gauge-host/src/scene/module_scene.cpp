/*
 * Lays the modules named on the command line side by side into one scene, each loaded into its own
 * host and boxed at its own size.
 */
#include <algorithm>

#include "scene/scene.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

constexpr int side_by_side_gap = 8;

}  // namespace

scene modules_scene(const std::vector<std::string>& paths, bool private_copy) {
    scene s;
    for (const auto& path : paths) {
        auto host = std::make_shared<module_host>(path, load_options{.private_copy = private_copy});
        scene_gauge g;
        g.gauge_name = host->gauge_name();
        const PIXPOINT size = host->gauge_size();
        // The first gauge stands at x 0 and each later one 8 pixels past the width so far: gauges
        // 100 and 60 wide stand at 0 and 108, and the width becomes 168.
        g.box = {s.gauges.empty() ? 0 : s.width + side_by_side_gap, 0, size.x, size.y};
        g.label = host->path();
        g.host = std::move(host);
        s.width = g.box.x + g.box.w;
        s.height = std::max(s.height, g.box.h);
        s.name += (s.name.empty() ? "" : " ") + file_name_of(g.label);
        s.gauges.push_back(std::move(g));
    }
    return s;
}

}  // namespace gauge_host
