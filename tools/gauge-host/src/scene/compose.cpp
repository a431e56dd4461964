#include "compose.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "errors.h"
#include "text.h"

namespace gauge_host {

namespace {

// Source over destination, the source's colour at coverage a (0..1).
void over(rgba& d, float r, float g, float b, float a) {
    if (a <= 0) return;
    if (a >= 1 || d.a == 0) {
        d = {std::uint8_t(r + 0.5f), std::uint8_t(g + 0.5f), std::uint8_t(b + 0.5f), std::uint8_t(a * 255 + 0.5f)};
        return;
    }
    const float da = d.a / 255.0f * (1 - a), oa = a + da;
    d = {std::uint8_t((r * a + d.r * da) / oa + 0.5f), std::uint8_t((g * a + d.g * da) / oa + 0.5f),
         std::uint8_t((b * a + d.b * da) / oa + 0.5f), std::uint8_t(oa * 255 + 0.5f)};
}

// How much of each source pixel along one axis falls in each output
// pixel, when src_n pixels are stretched over dst_n.
struct taps {
    std::vector<int> first;      // per output pixel, index into tap lists
    std::vector<int> source;     // source pixel
    std::vector<float> weight;   // share of the output pixel it covers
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

// Stretches a picture of src_w x src_h pixels over the output box (in
// output pixels, possibly beyond the canvas) and lays it over what is
// there. Each output pixel averages the source pixels it covers, weighted
// by their alpha, so a gauge's transparent surround stays transparent and
// its edges blend into the panel.
void stretch_over(canvas& c, const rgba* src, int src_w, int src_h, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0 || src_w <= 0 || src_h <= 0) return;
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(c.width, x + w), y1 = std::min(c.height, y + h);
    if (x0 >= x1 || y0 >= y1) return;
    const taps tx = axis_taps(src_w, w), ty = axis_taps(src_h, h);
    for (int oy = y0; oy < y1; ++oy) {
        const int j = oy - y;
        for (int ox = x0; ox < x1; ++ox) {
            const int i = ox - x;
            float sw = 0, sa = 0, sr = 0, sg = 0, sb = 0;
            for (int q = ty.first[j]; q < ty.first[j + 1]; ++q) {
                const rgba* row = src + std::size_t(ty.source[q]) * src_w;
                for (int p = tx.first[i]; p < tx.first[i + 1]; ++p) {
                    const float wt = ty.weight[q] * tx.weight[p];
                    const rgba& s = row[tx.source[p]];
                    const float a = wt * s.a;
                    sw += wt, sa += a, sr += a * s.r, sg += a * s.g, sb += a * s.b;
                }
            }
            if (sa <= 0) continue;
            over(c.at(ox, oy), sr / sa, sg / sa, sb / sa, sa / (sw * 255.0f));
        }
    }
}

// The panel bitmap's pure black is where the simulator lets the outside
// world show through: transparent, like every bitmap's pure black here.
std::vector<rgba> keyed_background(const image& img) {
    std::vector<rgba> out(img.pixels);
    for (rgba& p : out)
        if (is_pure_black(p)) p.a = 0;
    return out;
}

void draw_placeholder(canvas& c, const scene_gauge& g) {
    const int s = c.scale;
    const int bx = g.box.x * s, by = g.box.y * s, bw = g.box.w * s, bh = g.box.h * s;
    const rgba stripe_a{150, 40, 40, 255}, stripe_b{60, 60, 60, 255}, edge{230, 190, 60, 255};
    const int stripe = 6 * s, border = s;
    for (int y = std::max(0, by); y < std::min(c.height, by + bh); ++y)
        for (int x = std::max(0, bx); x < std::min(c.width, bx + bw); ++x) {
            const int i = x - bx, j = y - by;
            const bool on_edge = i < border || j < border || i >= bw - border || j >= bh - border;
            c.at(x, y) = on_edge ? edge : ((i + j) / stripe) % 2 ? stripe_b : stripe_a;
        }
    // The label: the line as the panel file has it, wrapped to the box.
    ELEMENT_STRING e{};
    e.box_width = bw;
    e.box_height = bh;
    e.font_name = "Liberation Sans";
    e.font_weight = 700;
    e.font_charset = ANSI_CHARSET;
    e.font_size = std::max(6, std::min(11 * s, bh / 3));
    e.draw_text_flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;
    text_renderer text;
    const coverage_mask& mask = text.render(e, g.label, 1);
    draw_text_box(c, mask, {g.box.x, g.box.y}, 0xFFFFFF, 0, true);
}

// The whole scale at which a gauge drawn covers its box at the output's
// scale: it is then only ever shrunk into the box, which keeps needles
// and text as sharp as the box allows without resampling an enlarged
// blur. Held to the host's largest drawing scale.
int cover_scale(const scene_gauge& g, int scale) {
    const PIXPOINT size = g.host->gauge_size();
    const double need = std::max(double(g.box.w) * scale / size.x, double(g.box.h) * scale / size.y);
    return std::clamp(int(std::ceil(need - 1e-9)), 1, 16);
}

}  // namespace

void share_tokens(scene& s) {
    for (auto& g : s.gauges)
        if (g.host)
            for (const auto& [token, value] : s.tokens) g.host->set_token(token, value);
}

void run_scene_frame(scene& s) {
    share_tokens(s);
    std::vector<module_host*> done;
    for (auto& g : s.gauges) {
        if (!g.host || std::find(done.begin(), done.end(), g.host.get()) != done.end()) continue;
        done.push_back(g.host.get());
        canvas scratch = g.host->make_canvas(1);
        g.host->frame(scratch);
    }
}

canvas compose_scene(scene& s, int scale) {
    // Gauges may be placed far out; the picture has to fit in memory.
    constexpr long long max_side = 32768, max_pixels = 1LL << 25;
    const long long w = std::max(1, s.width) * (long long)scale, h = std::max(1, s.height) * (long long)scale;
    if (w > max_side || h > max_side || w * h > max_pixels)
        throw host_error(s.name + ": a window of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                         " at scale " + std::to_string(scale) + " is too large to draw");
    canvas out(std::max(1, s.width), std::max(1, s.height), scale);
    if (s.background) {
        const std::vector<rgba> keyed = keyed_background(*s.background);
        stretch_over(out, keyed.data(), s.background->width, s.background->height, 0, 0, out.width, out.height);
    } else {
        const rgba fill{std::uint8_t(s.background_color & 0xFF), std::uint8_t((s.background_color >> 8) & 0xFF),
                        std::uint8_t((s.background_color >> 16) & 0xFF), 255};
        std::fill(out.pixels.begin(), out.pixels.end(), fill);
    }
    share_tokens(s);
    // One frame of each module, however many lines place it, at the
    // largest scale any of its boxes needs.
    struct frame_of {
        module_host* host;
        int scale;
        canvas picture;
    };
    std::vector<frame_of> frames;
    for (const auto& g : s.gauges) {
        if (!g.host || g.box.w <= 0 || g.box.h <= 0) continue;
        const int k = cover_scale(g, scale);
        auto it = std::find_if(frames.begin(), frames.end(), [&](const frame_of& f) { return f.host == g.host.get(); });
        if (it == frames.end()) frames.push_back({g.host.get(), k, {}});
        else it->scale = std::max(it->scale, k);
    }
    for (auto& f : frames) {
        f.picture = f.host->make_canvas(f.scale);
        f.host->frame(f.picture);
    }
    for (const auto& g : s.gauges) {
        if (!g.host) {
            draw_placeholder(out, g);
            continue;
        }
        const auto it = std::find_if(frames.begin(), frames.end(), [&](const frame_of& f) { return f.host == g.host.get(); });
        if (it == frames.end()) continue;
        const canvas& p = it->picture;
        stretch_over(out, p.pixels.data(), p.width, p.height, g.box.x * scale, g.box.y * scale, g.box.w * scale,
                     g.box.h * scale);
    }
    return out;
}

scene_hit hit_scene(const scene& s, PIXPOINT p) {
    scene_hit hit;
    for (int i = int(s.gauges.size()) - 1; i >= 0; --i) {
        const scene_gauge& g = s.gauges[std::size_t(i)];
        const PIXBOX& b = g.box;
        if (b.w <= 0 || b.h <= 0 || p.x < b.x || p.y < b.y || p.x >= b.x + b.w || p.y >= b.y + b.h) continue;
        hit.gauge = i;
        const long long dx = p.x - b.x, dy = p.y - b.y;
        if (g.host) {
            // The box is the gauge stretched: a window pixel maps to the
            // gauge pixel under its centre.
            const PIXPOINT size = g.host->gauge_size();
            hit.gauge_point = {SINT32((2 * dx + 1) * size.x / (2LL * b.w)),
                               SINT32((2 * dy + 1) * size.y / (2LL * b.h))};
        } else {
            hit.gauge_point = {SINT32(dx), SINT32(dy)};
        }
        return hit;
    }
    return hit;
}

}  // namespace gauge_host
