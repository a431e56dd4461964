// What the tests of the module layer and those above it share: a frame of
// a module, a picture's pixels by predicate, colours under a light.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "module/host.h"
#include "program.h"

// A frame of the module as it stands, at scale.
inline gauge_host::canvas render_frame(gauge_host::module_host& host, int scale = 1) {
    gauge_host::canvas c = host.make_canvas(scale);
    host.frame(c);
    return c;
}

struct box_px {
    int x0, y0, x1, y1;  // gauge pixels, end exclusive
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// Gauge pixels of a scale-1 canvas for which pred holds.
inline std::vector<PIXPOINT> pixels_where(const gauge_host::canvas& c,
                                          const std::function<bool(const gauge_host::rgba&)>& pred,
                                          box_px within = {0, 0, 1 << 20, 1 << 20}) {
    std::vector<PIXPOINT> out;
    for (int y = std::max(0, within.y0); y < std::min(c.height, within.y1); ++y)
        for (int x = std::max(0, within.x0); x < std::min(c.width, within.x1); ++x)
            if (pred(c.at(x, y))) out.push_back({x, y});
    return out;
}

inline bool drawn_pure_black(const gauge_host::rgba& p) {
    return p.a != 0 && p.r == 0 && p.g == 0 && p.b == 0;
}

// A colour as the light shows it: each channel times the light's over
// 255, rounded.
inline gauge_host::rgba lit(const gauge_host::rgba& p, RGB32 light) {
    auto times = [](int v, RGB32 l) { return std::uint8_t(std::lround(v * double(l & 0xFF) / 255)); };
    return {times(p.r, light), times(p.g, light >> 8), times(p.b, light >> 16), p.a};
}

