/*
 * Keeps a scene in step with a panel document. The constructor ties each scene gauge to the gauge
 * line it draws, and each change the document reports finds its scene gauge or window through that
 * tie and gets its box again from the same layout functions.
 */
#include "edit/scene_view.h"

#include "panel/panel_scene.h"
#include "panel/screen_layout.h"

namespace gauge_host {

panel_scene_view::panel_scene_view(scene& s, const panel_cfg& cfg, std::optional<std::size_t> window)
    : scene_(s), cfg_(cfg), window_(window) {
    // Each window's gauges stand in the scene in line order.
    std::vector<std::size_t> next(cfg.windows.size(), 0);
    for (const scene_gauge& g : s.gauges) {
        // A gauge outside any scene window belongs to the view's window, or window 0 on a screen;
        // gauges in scene windows showing sections 0, 0, 1 get lines (0,0), (0,1), (1,0).
        const std::size_t w = g.window >= 0 ? window_of(g.window) : window.value_or(0);
        lines_.push_back({w, w < next.size() ? next[w]++ : 0});
    }
}

std::size_t panel_scene_view::window_of(int shown) const {
    const scene_window& w = scene_.windows.at(std::size_t(shown));
    // A scene window with no section of its number gets cfg_.windows.size(), which no document
    // window has.
    const cfg_window* found = cfg_.find(w.number, false);
    return found ? std::size_t(found - cfg_.windows.data()) : cfg_.windows.size();
}

std::optional<int> panel_scene_view::scene_window_of(std::size_t window) const {
    // The first scene window showing the section is the one returned.
    for (std::size_t i = 0; i < scene_.windows.size(); ++i)
        if (window_of(int(i)) == window) return int(i);
    return std::nullopt;
}

std::optional<int> panel_scene_view::gauge_of(gauge_ref line) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] == line) return int(i);
    return std::nullopt;
}

std::optional<gauge_ref> panel_scene_view::line_of(int gauge) const {
    if (gauge < 0 || std::size_t(gauge) >= lines_.size()) return std::nullopt;
    return lines_[std::size_t(gauge)];
}

void panel_scene_view::gauge_moved(gauge_ref line, const line_box& now) {
    const auto gauge = gauge_of(line);
    if (!gauge) return;
    scene_gauge& g = scene_.gauges[std::size_t(*gauge)];
    cfg_gauge as_written;
    as_written.x = now.x, as_written.y = now.y, as_written.width = now.width, as_written.height = now.height;
    // gauge_line_box fills a missing width or height from the gauge itself, as when the scene was
    // built.
    g.box = gauge_line_box(as_written, g.host.get());
}

void panel_scene_view::window_placed(std::size_t window, const window_layout& now) {
    const auto shown = scene_window_of(window);
    if (!shown || window >= cfg_.windows.size()) return;
    // The section as it now reads, laid out by the same rules as at start.
    cfg_window section = cfg_.windows[window];
    // A missing pos or size leaves both fractions unset, so window_box treats the section as
    // having no such line.
    section.pos_x = now.pos ? std::optional<double>(now.pos->x) : std::nullopt;
    section.pos_y = now.pos ? std::optional<double>(now.pos->y) : std::nullopt;
    section.share_w = now.size ? std::optional<double>(now.size->x) : std::nullopt;
    section.share_h = now.size ? std::optional<double>(now.size->y) : std::nullopt;
    scene_window& w = scene_.windows[std::size_t(*shown)];
    double main_w = w.space_w, main_h = w.space_h;
    // The main space is that of the last window whose toggle is 0; without one, this window's own
    // space is used.
    for (const scene_window& other : scene_.windows)
        if (other.toggle == 0) main_w = other.space_w, main_h = other.space_h;
    std::vector<std::string> warnings;  // told when the panel was read
    const screen_box box = window_box(cfg_, section, w.space_w, w.space_h, main_w, main_h, warnings);
    // window_box gives screen fractions; x 0.25 on a 1024-wide scene puts the window at 256.
    w.x = box.x * scene_.width, w.y = box.y * scene_.height;
    w.w = box.w * scene_.width, w.h = box.h * scene_.height;
}

}  // namespace gauge_host
