#include "panel/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gauge_host {

namespace {

// The most of the screen a window covers along either axis: 400%.
constexpr double max_window_share = 4;

std::string fraction(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f%%", v * 100);
    return buf;
}

// Where a window of extent (a share of the screen) starts along one axis
// for a column or row of the position grid: 0 start, 1 centre, 2 end.
double grid_start(int cell, double extent) {
    if (cell == 0) return 0;
    if (cell == 1) return (1 - extent) / 2;
    return 1 - extent;
}

}  // namespace

PIXBOX screen_pixels(const screen_box& b, int width, int height) {
    const long x0 = std::lround(b.x * width), y0 = std::lround(b.y * height);
    const long x1 = std::lround((b.x + b.w) * width), y1 = std::lround((b.y + b.h) * height);
    return {SINT32(x0), SINT32(y0), SINT32(std::max(1L, x1 - x0)), SINT32(std::max(1L, y1 - y0))};
}

std::vector<screen_window> screen_windows(const panel_cfg& cfg, std::vector<std::string>& warnings) {
    auto warn = [&](int line, const std::string& why) {
        warnings.push_back(cfg.path + ":" + std::to_string(line) + ": " + why);
    };
    std::vector<screen_window> out;
    if (!cfg.has_titles) {
        for (const auto& w : cfg.windows)
            if (!w.vc) {
                warn(w.line, "no [Window Titles] section: the simulator makes no screen window, so [" + w.section +
                                 "] is not on the screen");
                break;
            }
        return out;
    }
    // Window00 on, as long as the numbers run on.
    std::vector<const cfg_title*> by_number(64, nullptr);
    for (const cfg_title& t : cfg.titles) {
        if (t.number < 0 || t.number >= 64) {
            warn(t.line, window_name(t.number, false) + ": the simulator makes windows Window00 to Window63 only");
            continue;
        }
        by_number[std::size_t(t.number)] = &t;
    }
    int count = 0;
    while (count < 64 && by_number[std::size_t(count)]) ++count;
    for (int n = count; n < 64; ++n)
        if (const cfg_title* t = by_number[std::size_t(n)])
            warn(t->line, window_name(n, false) + " comes after a gap in [Window Titles] (no " + window_name(count, false) +
                              "): the simulator makes no window of it");
    for (int n = 0; n < count; ++n) {
        const cfg_title& t = *by_number[std::size_t(n)];
        const cfg_window* w = cfg.find(n, false);
        if (!w) {
            warn(t.line, "[Window Titles] names " + window_name(n, false) + " but there is no [" + window_name(n, false) +
                             "] section: nothing to show");
            continue;
        }
        screen_window& s = out.emplace_back();
        s.window = w;
        s.title = t.text;
        s.toggle = n;
        s.shown = w->visible;
        s.zorder = w->zorder.value_or(0);
    }
    for (const auto& w : cfg.windows)
        if (!w.vc && w.number >= count)
            warn(w.line, "[" + w.section + "] is not named in [Window Titles]: the simulator makes no window of it");
    return out;
}

screen_box window_box(const panel_cfg& cfg, const cfg_window& w, int space_w, int space_h, double main_w,
                      double main_h, std::vector<std::string>& warnings) {
    screen_box box;
    auto warn = [&](const char* key, const std::string& why) {
        warnings.push_back(cfg.path + ":" + std::to_string(w.line_of(key)) + ": [" + w.section + "] " + why);
    };
    // The size: window_size as given, else the window's space over the
    // main window's, times the ratio. The ratio is kept under
    // window_pos too: dropping it would change a window's size for
    // moving it.
    const double ratio = w.size_ratio.value_or(1);
    box.w = space_w / main_w * ratio;
    box.h = space_h / main_h * ratio;
    if (w.share_w && w.share_h) {
        if (*w.share_w > 0 && *w.share_h > 0) {
            box.w = *w.share_w, box.h = *w.share_h;
        } else {
            warn("window_size", "window_size " + fraction(*w.share_w) + "," + fraction(*w.share_h) +
                                    " gives no area: the size follows size_mm instead");
        }
    }
    if (box.w > 1 || box.h > 1) {
        // Beyond a few screens a window is a typing error, and its picture
        // would not fit in memory.
        const double w_now = box.w, h_now = box.h;
        box.w = std::min(box.w, max_window_share), box.h = std::min(box.h, max_window_share);
        warn(w.share_w ? "window_size" : "size_mm",
             "covers " + percent(w_now) + " x " + percent(h_now) + " of the screen: drawn from its edge" +
                 (box.w != w_now || box.h != h_now ? " at " + percent(box.w) + " x " + percent(box.h) + " at most"
                                                   : std::string()) +
                 " and cut off beyond it");
    }
    // The place: window_pos, else the position grid (lower centre by
    // default).
    if (w.pos_x) {
        if (w.position)
            warn("position", "position=" + std::to_string(*w.position) + " is overridden by window_pos (line " +
                                 std::to_string(w.line_of("window_pos")) + ")");
        box.x = *w.pos_x, box.y = w.pos_y.value_or(0);
        // The simulator keeps a window on its screen: one placed off it
        // is moved back as far as it has to be.
        const double x = std::clamp(box.x, 0.0, std::max(0.0, 1 - box.w));
        const double y = std::clamp(box.y, 0.0, std::max(0.0, 1 - box.h));
        if (x != box.x || y != box.y)
            warn("window_pos", "window_pos " + fraction(box.x) + "," + fraction(box.y) +
                                   " puts the window off the screen: moved to " + fraction(x) + "," + fraction(y));
        box.x = x, box.y = y;
    } else {
        const int p = w.position.value_or(7);
        // A window wider than the screen starts at its left edge.
        box.x = std::max(0.0, grid_start(p % 3, box.w));
        box.y = std::max(0.0, grid_start(p / 3, box.h));
    }
    return box;
}

std::vector<screen_window> lay_out_screen(const panel_cfg& cfg, std::vector<screen_window> windows,
                                          std::vector<std::string>& warnings) {
    if (windows.empty()) {
        warnings.push_back(cfg.path + ": no 2D window: the screen is the outside view alone");
        return windows;
    }
    const double main_w = std::max(1, windows.front().space_w), main_h = std::max(1, windows.front().space_h);
    for (screen_window& s : windows)
        s.box = window_box(cfg, *s.window, s.space_w, s.space_h, main_w, main_h, warnings);
    // Higher zorder over lower; equal ones in [Window Titles] order, the
    // later over the earlier.
    std::stable_sort(windows.begin(), windows.end(),
                     [](const screen_window& a, const screen_window& b) { return a.zorder < b.zorder; });
    return windows;
}

}  // namespace gauge_host
