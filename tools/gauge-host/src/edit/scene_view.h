// A document's panel shown as a scene: one of its windows, as `panel run`
// and `show --window N` show it, or its whole screen. A line moved in the
// document moves its gauge in the scene, and a window placed moves on the
// screen, so the next picture shows what the file now says.
#pragma once

#include <optional>
#include <vector>

#include "edit/panel_document.h"
#include "scene/scene.h"

namespace gauge_host {

class panel_scene_view : public layout_view {
public:
    // window: the document's window the scene is; none: the scene is the
    // document's whole screen, its windows those of s.windows.
    panel_scene_view(scene& s, const panel_cfg& cfg, std::optional<std::size_t> window);

    // The gauge's box worked out from the line as the scene was: its own
    // size or aspect where the line gives no width or height.
    void gauge_moved(gauge_ref line, const line_box& now) override;
    // On a screen the window stands where its section now puts it; a
    // window alone is its own space, which its place does not change.
    void window_placed(std::size_t window, const window_layout& now) override;

    // The window the scene is; none for a screen.
    std::optional<std::size_t> window() const { return window_; }
    // The scene gauge drawing a line, where this scene shows it.
    std::optional<int> gauge_of(gauge_ref line) const;
    // The line a scene gauge draws.
    std::optional<gauge_ref> line_of(int gauge) const;
    // The scene window showing a document's window, on a screen.
    std::optional<int> scene_window_of(std::size_t window) const;
    // The document's window a scene window shows.
    std::size_t window_of(int shown) const;

private:
    scene& scene_;
    const panel_cfg& cfg_;
    std::optional<std::size_t> window_;
    std::vector<gauge_ref> lines_;  // per scene gauge
};

}  // namespace gauge_host
