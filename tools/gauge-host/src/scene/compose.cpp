#include "scene/compose.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/text.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// How much of each source pixel along one axis falls in each output
// pixel, when src_n pixels are stretched over dst_n.
struct taps {
    std::vector<int> first;     // per output pixel, index into tap lists
    std::vector<int> source;    // source pixel
    std::vector<float> weight;  // share of the output pixel it covers
};

taps axis_taps(int src_n, int dst_n) {
    taps t;
    t.first.reserve(std::size_t(dst_n) + 1);
    const double step = double(src_n) / dst_n;
    for (int i = 0; i < dst_n; ++i) {
        t.first.push_back(int(t.source.size()));
        const double a = i * step, b = (i + 1) * step;
        for (int s = int(std::floor(a)); s < int(std::ceil(b)) && s < src_n; ++s) {
            const double w = std::min(b, s + 1.0) - std::max(a, double(s));
            if (w > 1e-9) t.source.push_back(s), t.weight.push_back(float(w));
        }
    }
    t.first.push_back(int(t.source.size()));
    return t;
}

struct span {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

span within(const canvas& c, PIXBOX clip, PIXBOX box) {
    return {std::max({0, clip.x, box.x}), std::max({0, clip.y, box.y}),
            std::min({c.width, clip.x + clip.w, box.x + box.w}), std::min({c.height, clip.y + clip.h, box.y + box.h})};
}

// Lays a picture of src_w x src_h pixels, stretched over box (output
// pixels), over what is there, within clip. Each output pixel averages
// the source pixels it covers, weighted by their alpha, so a gauge's
// transparent surround stays transparent and its edges blend into the
// panel.
void stretch_over(canvas& c, PIXBOX clip, const rgba* src, int src_w, int src_h, PIXBOX box) {
    if (box.w <= 0 || box.h <= 0 || src_w <= 0 || src_h <= 0) return;
    const span s = within(c, clip, box);
    if (s.empty()) return;
    if (src_w == box.w && src_h == box.h) {
        // A picture pixel an output pixel: the common case of a gauge at
        // its drawing scale.
        for (int oy = s.y0; oy < s.y1; ++oy) {
            const rgba* from = src + std::size_t(oy - box.y) * src_w + (s.x0 - box.x);
            rgba* to = &c.at(s.x0, oy);
            for (int ox = s.x0; ox < s.x1; ++ox, ++from, ++to)
                if (from->a == 255) *to = *from;
                else if (from->a) blend(*to, from->r, from->g, from->b, from->a / 255.0f);
        }
        return;
    }
    const taps tx = axis_taps(src_w, box.w), ty = axis_taps(src_h, box.h);
    for (int oy = s.y0; oy < s.y1; ++oy) {
        const int j = oy - box.y;
        for (int ox = s.x0; ox < s.x1; ++ox) {
            const int i = ox - box.x;
            float sw = 0, sa = 0, sr = 0, sg = 0, sb = 0;
            for (int q = ty.first[j]; q < ty.first[j + 1]; ++q) {
                const rgba* row = src + std::size_t(ty.source[q]) * src_w;
                for (int p = tx.first[i]; p < tx.first[i + 1]; ++p) {
                    const float wt = ty.weight[q] * tx.weight[p];
                    const rgba& px = row[tx.source[p]];
                    const float a = wt * px.a;
                    sw += wt, sa += a, sr += a * px.r, sg += a * px.g, sb += a * px.b;
                }
            }
            if (sa <= 0) continue;
            blend(c.at(ox, oy), sr / sa, sg / sa, sb / sa, sa / (sw * 255.0f));
        }
    }
}

// A placeholder at its box's size: hatched, edged, labelled with the line
// as the panel file has it, wrapped to the box.
canvas placeholder_picture(const scene_gauge& g, PIXBOX box, double factor) {
    canvas c(box.w, box.h, 1);
    const rgba stripe_a{150, 40, 40, 255}, stripe_b{60, 60, 60, 255}, edge{230, 190, 60, 255};
    const int stripe = std::max(1, int(std::lround(6 * factor))), border = std::max(1, int(std::lround(factor)));
    for (int j = 0; j < box.h; ++j)
        for (int i = 0; i < box.w; ++i) {
            const bool on_edge = i < border || j < border || i >= box.w - border || j >= box.h - border;
            c.at(i, j) = on_edge ? edge : ((i + j) / stripe) % 2 ? stripe_b : stripe_a;
        }
    ELEMENT_STRING e{};
    e.box_width = box.w;
    e.box_height = box.h;
    e.font_name = "Liberation Sans";
    e.font_weight = 700;
    e.font_charset = ANSI_CHARSET;
    e.font_size = std::max(6, std::min(int(std::lround(11 * factor)), box.h / 3));
    e.draw_text_flags = DT_CENTER | DT_NOPREFIX;
    // GDI breaks lines inside a name as soon as at a space: the line is
    // broken where it reads best, after '=', '!' and commas, and drawn in
    // the code page GDI's text calls take.
    ELEMENT_STRING inside_edge = e;
    inside_edge.box_width = std::max(1, box.w - 4 * border);
    text_renderer text;
    const coverage_mask& mask = text.render(e, wrap_text(inside_edge, ansi_text(g.label), 1), 1);
    draw_text_box(c, mask, {0, 0}, 0xFFFFFF, 0, true);
    return c;
}

// A box given by fractional output edges, each rounded on its own, so
// that boxes that meet before rounding meet after it.
PIXBOX place_edges(double x, double y, double w, double h, bool has_area = true) {
    const long x0 = std::lround(x), y0 = std::lround(y), x1 = std::lround(x + w), y1 = std::lround(y + h);
    if (!has_area) return {SINT32(x0), SINT32(y0), 0, 0};
    return {SINT32(x0), SINT32(y0), SINT32(std::max(1L, x1 - x0)), SINT32(std::max(1L, y1 - y0))};
}

bool holds(const PIXBOX& b, PIXPOINT o) {
    return b.w > 0 && b.h > 0 && o.x >= b.x && o.y >= b.y && o.x < b.x + b.w && o.y < b.y + b.h;
}

PIXBOX place_box(const PIXBOX& b, double f) {
    const long x0 = std::lround(b.x * f), y0 = std::lround(b.y * f);
    const long x1 = std::lround((double(b.x) + b.w) * f), y1 = std::lround((double(b.y) + b.h) * f);
    if (b.w <= 0 || b.h <= 0) return {SINT32(x0), SINT32(y0), 0, 0};
    return {SINT32(x0), SINT32(y0), SINT32(std::max(1L, x1 - x0)), SINT32(std::max(1L, y1 - y0))};
}

}  // namespace

placement place_scene(const scene& s, double factor) {
    // Gauges may be placed far out; the picture has to fit in memory.
    constexpr double max_side = 32768, max_pixels = double(1LL << 25);
    const double w = std::max(1, s.width) * factor, h = std::max(1, s.height) * factor;
    if (!(factor > 0) || w > max_side || h > max_side || std::lround(w) * double(std::lround(h)) > max_pixels) {
        char scale[32];
        std::snprintf(scale, sizeof scale, "%g", factor);
        throw host_error(s.name + ": a window of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                         " at scale " + scale + " is too large to draw");
    }
    placement p;
    p.factor = factor;
    p.width = std::max(1, int(std::lround(w)));
    p.height = std::max(1, int(std::lround(h)));
    for (const auto& win : s.windows)
        p.windows.push_back(place_edges(win.x * factor, win.y * factor, win.w * factor, win.h * factor));
    for (const auto& g : s.gauges) {
        PIXBOX box;
        double ux = factor, uy = factor;
        if (g.window >= 0 && std::size_t(g.window) < s.windows.size()) {
            // A window's space stretched over its place on the screen.
            const scene_window& win = s.windows[std::size_t(g.window)];
            ux = win.w * factor / std::max(1, win.space_w), uy = win.h * factor / std::max(1, win.space_h);
            box = place_edges(win.x * factor + g.box.x * ux, win.y * factor + g.box.y * uy, g.box.w * ux,
                              g.box.h * uy, g.box.w > 0 && g.box.h > 0);
        } else {
            box = place_box(g.box, factor);
        }
        p.boxes.push_back(box);
        p.units_x.push_back(ux);
        p.units_y.push_back(uy);
        int k = 1;
        if (g.host && box.w > 0) {
            const PIXPOINT size = g.host->gauge_size();
            const double need = std::max(double(box.w) / size.x, double(box.h) / size.y);
            k = std::clamp(int(std::ceil(need - 1e-9)), 1, 16);
            // A gauge in a box far larger than the window is drawn no
            // finer than the largest picture allows (as place_scene's).
            while (k > 1 && double(size.x) * k * size.y * k > double(1LL << 25)) --k;
        }
        p.scales.push_back(k);
    }
    // Every line of a module at the largest scale any of them needs.
    for (std::size_t i = 0; i < s.gauges.size(); ++i)
        for (std::size_t j = 0; j < s.gauges.size(); ++j)
            if (s.gauges[i].host && s.gauges[i].host == s.gauges[j].host)
                p.scales[i] = std::max(p.scales[i], p.scales[j]);
    return p;
}

PIXPOINT gauge_point(const scene& s, const placement& p, int gauge, PIXPOINT o) {
    const PIXBOX& b = p.boxes[std::size_t(gauge)];
    const scene_gauge& g = s.gauges[std::size_t(gauge)];
    const long long dx = o.x - b.x, dy = o.y - b.y;
    if (!g.host || b.w <= 0 || b.h <= 0)
        return {SINT32(std::floor(dx / p.units_x[std::size_t(gauge)])),
                SINT32(std::floor(dy / p.units_y[std::size_t(gauge)]))};
    // The box is the gauge stretched: an output pixel lands on the gauge
    // pixel under its centre.
    const PIXPOINT size = g.host->gauge_size();
    const auto along = [](long long d, long long extent, long long box) {
        const long long n = (2 * d + 1) * extent, q = 2 * box;
        return SINT32(n >= 0 ? n / q : -((-n + q - 1) / q));
    };
    return {along(dx, size.x, b.w), along(dy, size.y, b.h)};
}

PIXPOINT output_point(const scene& s, const placement& p, int gauge, PIXPOINT gp) {
    const PIXBOX& b = p.boxes[std::size_t(gauge)];
    const scene_gauge& g = s.gauges[std::size_t(gauge)];
    if (!g.host || b.w <= 0 || b.h <= 0)
        return {SINT32(b.x + std::lround(gp.x * p.units_x[std::size_t(gauge)])),
                SINT32(b.y + std::lround(gp.y * p.units_y[std::size_t(gauge)]))};
    // The first output pixel whose centre, (2d + 1) / 2 box pixels in,
    // reaches the gauge pixel.
    const PIXPOINT size = g.host->gauge_size();
    const auto along = [](long long gauge_pixel, long long extent, long long box) {
        const long long n = 2 * gauge_pixel * box - extent, q = 2 * extent;
        return SINT32(n >= 0 ? (n + q - 1) / q : -((-n) / q));
    };
    return {SINT32(b.x + along(gp.x, size.x, b.w)), SINT32(b.y + along(gp.y, size.y, b.h))};
}

bool gauge_shown(const scene& s, int gauge) {
    const int w = s.gauges[std::size_t(gauge)].window;
    return w < 0 || std::size_t(w) >= s.windows.size() || s.windows[std::size_t(w)].shown;
}

int window_at(const scene& s, const placement& p, PIXPOINT o) {
    for (int i = int(s.windows.size()) - 1; i >= 0; --i)
        if (s.windows[std::size_t(i)].shown && holds(p.windows[std::size_t(i)], o)) return i;
    return -1;
}

PIXBOX output_area(const scene& s, const placement& p, int gauge, PIXBOX a) {
    const PIXBOX& b = p.boxes[std::size_t(gauge)];
    const scene_gauge& g = s.gauges[std::size_t(gauge)];
    if (!g.host || b.w <= 0 || b.h <= 0) {
        const double ux = p.units_x[std::size_t(gauge)], uy = p.units_y[std::size_t(gauge)];
        const long x0 = long(std::floor(a.x * ux)), y0 = long(std::floor(a.y * uy));
        const long x1 = long(std::ceil((double(a.x) + a.w) * ux)), y1 = long(std::ceil((double(a.y) + a.h) * uy));
        return {SINT32(b.x + x0), SINT32(b.y + y0), SINT32(x1 - x0), SINT32(y1 - y0)};
    }
    // Gauge pixel i covers output pixels i * box / extent up to
    // (i + 1) * box / extent of its box: the one stretch gauge_point undoes.
    const PIXPOINT size = g.host->gauge_size();
    const auto down = [](long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    const auto up = [&](long long n, long long d) { return -down(-n, d); };
    const long long x0 = down(1LL * a.x * b.w, size.x), x1 = up((1LL * a.x + a.w) * b.w, size.x);
    const long long y0 = down(1LL * a.y * b.h, size.y), y1 = up((1LL * a.y + a.h) * b.h, size.y);
    return {SINT32(b.x + x0), SINT32(b.y + y0), SINT32(x1 - x0), SINT32(y1 - y0)};
}

scene_hit locate(const scene& s, const placement& p, PIXPOINT o) {
    // On a screen, the window on top takes the point even where none of
    // its gauges is: its panel covers whatever lies beneath.
    const int window = s.windows.empty() ? -1 : window_at(s, p, o);
    if (!s.windows.empty() && window < 0) return {};
    for (int i = int(s.gauges.size()) - 1; i >= 0; --i) {
        if (s.gauges[std::size_t(i)].window != window || !holds(p.boxes[std::size_t(i)], o)) continue;
        return {i, gauge_point(s, p, i, o)};
    }
    return {};
}

scene_hit locate(const scene& s, PIXPOINT window_point) { return locate(s, place_scene(s, 1), window_point); }

namespace {

rgba opaque(RGB32 c) { return {std::uint8_t(c & 0xFF), std::uint8_t((c >> 8) & 0xFF), std::uint8_t((c >> 16) & 0xFF), 255}; }

PIXBOX meet(PIXBOX a, PIXBOX b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

compositor::compositor(const scene& s, double factor) : scene_(s), placed_(place_scene(s, factor)) {
    placeholders_.resize(s.gauges.size());
    const lighting light(s.light.colour());
    // The panel itself is lit as the gauges' unlit elements are.
    const PIXBOX whole{0, 0, placed_.width, placed_.height};
    // Only the part of a window the picture holds is made: a window may
    // reach far beyond the screen.
    auto layer_of = [&](const std::optional<image>& bitmap, RGB32 colour, PIXBOX rect) {
        window_layer layer;
        layer.box = meet(rect, whole);
        if (bitmap && layer.box.w > 0 && layer.box.h > 0) {
            // The panel bitmap's pure black is where the simulator lets the
            // outside world show through: transparent, like every bitmap's
            // pure black here.
            std::vector<rgba> keyed(bitmap->pixels);
            for (rgba& px : keyed)
                if (is_pure_black(px)) px.a = 0;
            canvas c(layer.box.w, layer.box.h, 1);
            stretch_over(c, {0, 0, c.width, c.height}, keyed.data(), bitmap->width, bitmap->height,
                         {rect.x - layer.box.x, rect.y - layer.box.y, rect.w, rect.h});
            layer.pixels = std::move(c.pixels);
        } else {
            layer.fill = opaque(colour);
        }
        if (!light.is_white()) {
            light_pixels(layer.pixels.data(), layer.pixels.size(), light);
            layer.fill = light(layer.fill);
        }
        return layer;
    };
    if (s.windows.empty()) {
        layers_.push_back(layer_of(s.background, s.background_color, whole));
    } else {
        // The outside world is not lit by the cockpit's lamps.
        outside_ = opaque(s.light.night ? outside_by_night : outside_by_day);
        for (std::size_t i = 0; i < s.windows.size(); ++i)
            layers_.push_back(layer_of(s.windows[i].background, s.windows[i].background_color, placed_.windows[i]));
    }
}

void compositor::draw_layer(canvas& out, PIXBOX clip, const window_layer& layer, bool over) {
    const PIXBOX& box = layer.box;
    const span all = within(out, clip, box);
    if (all.empty()) return;
    if (!layer.pixels.empty() && over) {
        stretch_over(out, clip, layer.pixels.data(), box.w, box.h, box);
        return;
    }
    for (int y = all.y0; y < all.y1; ++y) {
        rgba* row = &out.at(all.x0, y);
        if (layer.pixels.empty())
            std::fill(row, row + (all.x1 - all.x0), layer.fill);
        else
            copy_pixels(row, &layer.pixels[std::size_t(y - box.y) * box.w + (all.x0 - box.x)],
                        std::size_t(all.x1 - all.x0));
    }
}

void compositor::draw(canvas& out, PIXBOX clip, const picture_source& pictures) {
    const PIXBOX whole{0, 0, out.width, out.height};
    if (within(out, clip, whole).empty()) return;
    auto draw_gauges = [&](int window, PIXBOX within_clip) {
        for (std::size_t i = 0; i < scene_.gauges.size(); ++i) {
            const scene_gauge& g = scene_.gauges[i];
            const PIXBOX& box = placed_.boxes[i];
            if (g.window != window || within(out, within_clip, box).empty()) continue;
            if (!g.host) {
                // Made for the part of its box the picture holds: a box may
                // be far larger than the window.
                const PIXBOX shown = meet(box, whole);
                auto& p = placeholders_[i];
                if (!p) p = placeholder_picture(g, shown, placed_.units_x[i]);
                stretch_over(out, within_clip, p->pixels.data(), p->width, p->height, shown);
                continue;
            }
            const canvas* picture = pictures(int(i), placed_.scales[i]);
            if (!picture) continue;
            stretch_over(out, within_clip, picture->pixels.data(), picture->width, picture->height, box);
        }
    };
    if (scene_.windows.empty()) {
        // One window: its panel is the bottom of the picture, transparent
        // where the panel is.
        draw_layer(out, clip, layers_.front(), false);
        draw_gauges(-1, clip);
        return;
    }
    draw_layer(out, clip, {{}, outside_, whole}, false);
    for (std::size_t w = 0; w < scene_.windows.size(); ++w) {
        if (!scene_.windows[w].shown) continue;
        // A window's gauges end at its edges, as a window's do.
        const PIXBOX inside = meet(clip, placed_.windows[w]);
        if (inside.w <= 0 || inside.h <= 0) continue;
        draw_layer(out, inside, layers_[w], true);
        draw_gauges(int(w), inside);
    }
}

canvas compositor::draw(const picture_source& pictures) {
    canvas out(placed_.width, placed_.height, 1);
    draw(out, {0, 0, out.width, out.height}, pictures);
    return out;
}

}  // namespace gauge_host
