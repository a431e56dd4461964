/*
 * Works out the O overlay without drawing anything. For every shown gauge that has a host, each
 * child or parent mouse record becomes an outline in output pixels and, where there is room, a
 * label kept clear of all labels placed before it. Placement is greedy in gauge and record order,
 * so earlier records get the better spots. The caller supplies text measurement, which keeps this
 * code apart from any device context.
 */
#include "window/show_overlay.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace gauge_host {

namespace {

bool overlap(const PIXBOX& a, const PIXBOX& b) {
    // Boxes are half-open: boxes that only touch do not overlap, and a box with zero width or
    // height overlaps nothing.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

PIXBOX intersection(const PIXBOX& a, const PIXBOX& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Disjoint boxes give zero width or height rather than negative, and place then rejects any
    // label of nonzero size.
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Where a label of size goes: first where it reads best (inside the
// area's top-left corner, its bottom-left, just below or above it, its
// top-right), else the free place within nearest that corner; none where
// no place within is free.
std::optional<PIXBOX> place(PIXPOINT size, const PIXBOX& area, const PIXBOX& within,
                            const std::vector<PIXBOX>& taken) {
    // Also keeps the clamp bounds below in order, which std::clamp requires.
    if (size.x > within.w || size.y > within.h) return std::nullopt;
    const auto at = [&](int x, int y) {
        // Each candidate is pulled inside within. For example, a "below the area" spot at the
        // bottom of the gauge slides up to fit.
        x = std::clamp(x, within.x, within.x + within.w - size.x);
        y = std::clamp(y, within.y, within.y + within.h - size.y);
        return PIXBOX{x, y, size.x, size.y};
    };
    const auto free = [&](const PIXBOX& b) {
        return std::none_of(taken.begin(), taken.end(), [&](const PIXBOX& t) { return overlap(b, t); });
    };
    const int x0 = area.x, y0 = area.y, x1 = area.x + area.w, y1 = area.y + area.h;
    // The preferred spots are 2 px in from the left edge and 1 px off the top or bottom. For an
    // area spanning y 40..60 with a label 12 high, they are tried at y 41, 47, 61 and 27, then at
    // the top-right.
    for (const PIXBOX& b : {at(x0 + 2, y0 + 1), at(x0 + 2, y1 - size.y - 1), at(x0 + 2, y1 + 1),
                            at(x0 + 2, y0 - size.y - 1), at(x1 - size.x - 2, y0 + 1)})
        if (free(b)) return b;
    std::optional<PIXBOX> best;
    long best_distance = 0;
    // Failing those, every position is scanned, keeping the free one with the smallest Manhattan
    // distance to the top-left spot. The first one found wins ties, and a position no nearer than
    // the best skips the overlap test.
    for (int y = within.y; y + size.y <= within.y + within.h; ++y)
        for (int x = within.x; x + size.x <= within.x + within.w; ++x) {
            const long d = std::labs(long(x) - (x0 + 2)) + std::labs(long(y) - (y0 + 1));
            if (best && d >= best_distance) continue;
            const PIXBOX b{x, y, size.x, size.y};
            if (free(b)) best = b, best_distance = d;
        }
    return best;
}

}  // namespace

std::vector<overlay_mark> overlay_marks(const scene& s, const placement& p, PIXBOX window,
                                        const std::function<PIXPOINT(const std::string&)>& measure) {
    std::vector<overlay_mark> marks;
    std::vector<PIXBOX> taken;
    for (std::size_t gauge = 0; gauge < s.gauges.size(); ++gauge) {
        const scene_gauge& g = s.gauges[gauge];
        if (!g.host || !gauge_shown(s, int(gauge))) continue;
        const PIXBOX within = intersection(p.boxes[gauge], window);
        const PIXPOINT size = g.host->gauge_size();
        const auto list = g.host->mouse_list();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const MOUSERECT& r = list[i];
            if (r.rect_type != MOUSE_RECT_CHILD && r.rect_type != MOUSE_RECT_PARENT) continue;
            PIXBOX b = r.relative_box;
            // An all-zero box stands for the whole gauge.
            if (b.x == 0 && b.y == 0 && b.w == 0 && b.h == 0) b = {0, 0, size.x, size.y};
            overlay_mark m;
            m.outline = output_area(s, p, int(gauge), b);
            m.group = r.rect_type == MOUSE_RECT_PARENT;
            const std::string number = std::to_string(i + 1);
            // The number with the cursor name is tried first, then the bare number. If neither
            // fits, the mark keeps its outline but has no label.
            for (const std::string& text : {number + " " + cursor_name(r.cursor), number}) {
                if (const auto at = place(measure(text), m.outline, within, taken)) {
                    m.label = text, m.labelled = true, m.label_at = *at;
                    // Each placed label blocks every later label, across all gauges.
                    taken.push_back(*at);
                    break;
                }
            }
            marks.push_back(std::move(m));
        }
    }
    return marks;
}

}  // namespace gauge_host
