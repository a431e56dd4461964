// One window of a document's panel shown as a scene of its own, as
// `panel run` and `show --window N` show it: the scene's gauges are the
// window's gauge lines in order, in the window's own space, so a line
// moved in the document moves its gauge in the scene.
#pragma once

#include <optional>

#include "edit/panel_document.h"
#include "scene/scene.h"

namespace gauge_host {

class window_scene_view : public layout_view {
public:
    window_scene_view(scene& s, std::size_t window) : scene_(s), window_(window) {}

    // The gauge's box worked out from the line as the scene was: its own
    // size or aspect where the line gives no width or height.
    void gauge_moved(gauge_ref line, const line_box& now) override;
    // A window alone is its own space: where it stands on the screen
    // changes nothing in it.
    void window_placed(std::size_t, const window_layout&) override {}

    std::size_t window() const { return window_; }
    // The scene gauge drawing a line, where this scene shows it.
    std::optional<int> gauge_of(gauge_ref line) const;
    // The line a scene gauge draws.
    gauge_ref line_of(int gauge) const { return {window_, std::size_t(gauge)}; }

private:
    scene& scene_;
    std::size_t window_;
};

}  // namespace gauge_host
