/*
 * Rasterises gauge pictures into a canvas whose pixels are the gauge's pixels times an integer
 * scale: plain bitmaps, bitmaps turned about a point, a strip seen through a window, and text
 * coverage masks. Each draw first clips its footprint to the canvas and its clip. It then picks
 * the nearest bitmap pixel or, when smooth and scaled, mixes four neighbours by weight and blends
 * the result by its cover. Pure black pixels are skipped under transparency, and a lighting table
 * scales each channel. Images keep a bordered float sample table and one pre-filtered tile,
 * rebuilt when the transparency or scale asked for changes.
 */
#include "draw/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <numbers>

namespace gauge_host {

namespace {

struct span2 {
    int x0, y0, x1, y1;  // output pixels, end exclusive, within the canvas
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The canvas's drawable part: its pixels within its clip.
span2 drawable(const canvas& c) {
    // The clip's far edges are summed in long long so that a very wide clip does not wrap before
    // the min with the canvas size.
    return {std::max(0, c.clip.x), std::max(0, c.clip.y), int(std::min<long long>(c.width, (long long)c.clip.x + c.clip.w)),
            int(std::min<long long>(c.height, (long long)c.clip.y + c.clip.h))};
}

span2 output_span(const canvas& c, double gx0, double gy0, double gx1, double gy1) {
    const int s = c.scale;
    const span2 d = drawable(c);
    // Gauge edges become output pixels outward: at scale 2, gauge x 2.25 to 5.75 gives floor(4.5)
    // = 4 up to ceil(11.5) = 12, so every partly covered pixel is included.
    return {std::max(d.x0, int(std::floor(gx0 * s))), std::max(d.y0, int(std::floor(gy0 * s))),
            std::min(d.x1, int(std::ceil(gx1 * s))), std::min(d.y1, int(std::ceil(gy1 * s)))};
}

// The turned needle bitmap's bounds on the gauge, a pixel wider for the
// blend: gauge pixels, x0 y0 x1 y1.
struct needle_bounds {
    double x0, y0, x1, y1;
};
needle_bounds turned_bounds(const image& img, PIXPOINT position, PIXPOINT rotation_point, double angle_degrees) {
    // Angle 90 is no turn. Angle 180 gives cos 0 and sin 1, which carries a bitmap offset (d, 0)
    // from the rotation point to (0, d), pointing down since y grows downward.
    const double turn = (angle_degrees - 90.0) * std::numbers::pi / 180.0;
    const double cs = std::cos(turn), sn = std::sin(turn);
    const double px = position.x + 0.5, py = position.y + 0.5;
    const double rx = rotation_point.x + 0.5, ry = rotation_point.y + 0.5;
    // The bounds start inverted so that the first corner sets all four.
    needle_bounds b{1e30, 1e30, -1e30, -1e30};
    const double corners[4][2] = {{0, 0}, {double(img.width), 0}, {0, double(img.height)},
                                  {double(img.width), double(img.height)}};
    for (const auto& k : corners) {
        const double bx = k[0] - rx, by = k[1] - ry;
        const double gx = px + bx * cs - by * sn, gy = py + bx * sn + by * cs;
        b.x0 = std::min(b.x0, gx), b.y0 = std::min(b.y0, gy);
        b.x1 = std::max(b.x1, gx), b.y1 = std::max(b.y1, gy);
    }
    // Widened by one gauge pixel because bilinear taps reach a pixel past the bitmap's edge.
    return {b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1};
}

// Rounds toward minus infinity for positive b, unlike C++ division: floor_div(-1, 2) is -((1 + 1)
// / 2) = -1, not 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }


// A filtered colour laid down: lit as its rounded bytes would be, and
// blended by the share of the sample its opaque pixels cover.
void put(rgba& d, float r, float g, float b, float cover, const lighting* light) {
    if (light) {
        // Lighting the rounded bytes uses the same table as an unfiltered pixel, so smooth and
        // plain drawing light a colour alike.
        const rgba lit = (*light)(rgba{std::uint8_t(r + 0.5f), std::uint8_t(g + 0.5f), std::uint8_t(b + 0.5f), 255});
        r = lit.r, g = lit.g, b = lit.b;
    }
    // Float sums of a flat area miss 1 by a rounding error: still opaque.
    blend(d, r, g, b, cover > 0.9999f ? 1.0f : cover);
}

// The light to apply, or null where it changes nothing.
const lighting* effective(const paint& how) { return how.light && !how.light->is_white() ? how.light : nullptr; }

// One output pixel's two bitmap pixels along an axis and the second's
// weight, for a bitmap drawn larger: its edge pixels are held beyond its
// edges, so that the edge of the drawn rectangle stays hard.
struct axis_tap {
    // i0 and i1 index bitmap pixels; f is the weight of i1, and 1 - f that of i0.
    int i0, i1;
    float f;
};

void edge_held_taps(std::vector<axis_tap>& taps, int o0, int o1, int scale, double origin, int n) {
    // One tap per output pixel in [o0, o1); an empty span yields none.
    taps.resize(std::size_t(std::max(0, o1 - o0)));
    for (int o = o0; o < o1; ++o) {
        // Output pixel centre in the bitmap's pixel-index space (centres at k).
        const double b = std::clamp((o + 0.5) / scale - origin - 0.5, 0.0, double(n - 1));
        // Capping k at n - 2 keeps i1 inside the bitmap. At scale 2, origin 0 and n 4, pixel 7
        // maps to 3.25, clamped to 3, giving k 2, i1 3 and f 1. With n 1, both taps are pixel 0.
        const int k = std::min(int(b), std::max(0, n - 2));
        taps[std::size_t(o - o0)] = {k, std::min(k + 1, n - 1), float(b - k)};
    }
}

}  // namespace

void blend(rgba& d, float sr, float sg, float sb, float a) {
    // Straight-alpha over: a zero or negative share changes nothing.
    if (a <= 0) return;
    // A full share, or an empty destination, simply takes the source colour with alpha a.
    if (a >= 1 || d.a == 0) {
        d = {std::uint8_t(sr + 0.5f), std::uint8_t(sg + 0.5f), std::uint8_t(sb + 0.5f),
             std::uint8_t(a * 255 + 0.5f)};
        return;
    }
    // The destination keeps its alpha times 1 - a, and colours are averaged by the two shares.
    // With an opaque destination and a at 0.5, da is 0.5 and oa is 1, so the result is the mean
    // colour, fully opaque.
    const float da = d.a / 255.0f * (1 - a);
    const float oa = a + da;
    d.r = std::uint8_t((sr * a + d.r * da) / oa + 0.5f);
    d.g = std::uint8_t((sg * a + d.g * da) / oa + 0.5f);
    d.b = std::uint8_t((sb * a + d.b * da) / oa + 0.5f);
    d.a = std::uint8_t(oa * 255 + 0.5f);
}

// Only the low 24 bits count, red in the low byte. Each channel table rounds v times the light
// over 255: v 128 under 128 gives (16384 + 127) / 255 = 64.
lighting::lighting(RGB32 colour) : colour_(colour & 0xFFFFFF) {
    const unsigned lr = colour_ & 0xFF, lg = (colour_ >> 8) & 0xFF, lb = (colour_ >> 16) & 0xFF;
    for (unsigned v = 0; v < 256; ++v) {
        r_[v] = std::uint8_t((v * lr + 127) / 255);
        g_[v] = std::uint8_t((v * lg + 127) / 255);
        b_[v] = std::uint8_t((v * lb + 127) / 255);
    }
}

void light_pixels(rgba* p, std::size_t count, const lighting& light) {
    // White changes nothing, so the pixels are not touched.
    if (light.is_white()) return;
    for (std::size_t i = 0; i < count; ++i) p[i] = light(p[i]);
}

// Width and height are in output pixels: the gauge's size times the scale.
canvas::canvas(int gauge_width, int gauge_height, int s)
    : width(gauge_width * s), height(gauge_height * s), scale(s),
      pixels(std::size_t(width) * height) {}

void copy_pixels(rgba* to, const rgba* from, std::size_t count) {
    std::size_t i = 0;
    // Sixteen-byte unaligned SSE2 moves handle four pixels at a time; the loop after them copies
    // the last zero to three.
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    for (; i < count; ++i) to[i] = from[i];
}

bool same_pixels(const rgba* a, const rgba* b, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // A mask of 0xFFFF means all sixteen bytes compared equal.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
    }
    for (; i < count; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

void clear_pixels(rgba* to, std::size_t count) {
    std::size_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), zero);
    for (; i < count; ++i) to[i] = rgba{};
}

// All-zero bytes are the empty pixel.
void canvas::clear() { clear_pixels(pixels.data(), pixels.size()); }

const std::vector<sample>& image::samples(bool transparency) const {
    // The table is kept until it is asked for with a different transparency.
    if (samples_transparency_ == int(transparency)) return samples_;
    const int pw = width + 2;
    // The table is two samples wider and taller than the image, with an empty border: a 3 x 2
    // image gives 5 x 4, with pixel (0, 0) at index 6.
    samples_.assign(std::size_t(pw) * (height + 2), sample{});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const rgba& p = at(x, y);
            // Under transparency a pure black pixel stays an empty sample, so the filters see it
            // as no cover.
            if (transparency && is_pure_black(p)) continue;
            samples_[std::size_t(y + 1) * pw + x + 1] = {float(p.r), float(p.g), float(p.b), 1.0f};
        }
    samples_transparency_ = int(transparency);
    return samples_;
}

namespace {

void draw_image_smooth(canvas& c, const image& img, PIXPOINT position, const paint& how, span2 o) {
    const lighting* light = effective(how);
    const int s = c.scale, pw = img.width + 2;
    const std::vector<sample>& table = img.samples(how.transparency);
    // Thread-local, so each thread reuses its tap buffers across draws.
    thread_local std::vector<axis_tap> columns, rows;
    edge_held_taps(columns, o.x0, o.x1, s, position.x, img.width);
    edge_held_taps(rows, o.y0, o.y1, s, position.y, img.height);
    for (int oy = o.y0; oy < o.y1; ++oy) {
        const axis_tap& ty = rows[std::size_t(oy - o.y0)];
        // The samples have a border of one empty pixel all round.
        const sample* top = &table[std::size_t(ty.i0 + 1) * pw + 1];
        const sample* bottom = &table[std::size_t(ty.i1 + 1) * pw + 1];
        const float fy = ty.f;
        rgba* out = &c.at(o.x0, oy);
        for (int k = 0; k < o.x1 - o.x0; ++k) {
            const axis_tap& tx = columns[std::size_t(k)];
            const sample &p00 = top[tx.i0], &p10 = top[tx.i1], &p01 = bottom[tx.i0], &p11 = bottom[tx.i1];
            const float fx = tx.f;
            const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
            // Cover is the opaque share under the four weights. Colour is divided by it below, so
            // empty neighbours fade the pixel rather than darken it: with fx 0.5 and fy 0, one
            // opaque and one empty tap give cover 0.5 and the opaque colour at half strength.
            const float cover = p00.a * w00 + p10.a * w10 + p01.a * w01 + p11.a * w11;
            if (cover <= 0) continue;
            const float r = p00.r * w00 + p10.r * w10 + p01.r * w01 + p11.r * w11;
            const float g = p00.g * w00 + p10.g * w10 + p01.g * w01 + p11.g * w11;
            const float b = p00.b * w00 + p10.b * w10 + p01.b * w01 + p11.b * w11;
            put(out[k], r / cover, g / cover, b / cover, cover, light);
        }
    }
}

// A bitmap filtered once, laid over the canvas: whole pixels copied, the
// edges of transparent areas blended by their cover.
void draw_filtered(canvas& c, const std::vector<rgba>& tile, const image& img, PIXPOINT position,
                   const paint& how, span2 o) {
    const lighting* light = effective(how);
    const int s = c.scale, tile_width = img.width * s;
    for (int oy = o.y0; oy < o.y1; ++oy) {
        // The tile starts at the image's output origin: at scale 2, with position.x 10 and o.x0
        // 25, the row begins at tile column 5.
        const rgba* in = &tile[std::size_t(oy - position.y * s) * tile_width + (o.x0 - position.x * s)];
        rgba* out = &c.at(o.x0, oy);
        for (int k = 0; k < o.x1 - o.x0; ++k) {
            // Tiles are filtered unlit, so one tile serves any light, which is applied here per
            // pixel.
            const rgba t = light ? (*light)(in[k]) : in[k];
            if (t.a == 255) out[k] = t;
            else if (t.a) blend(out[k], t.r, t.g, t.b, t.a / 255.0f);
        }
    }
}

// Above this many output pixels a bitmap is filtered as it is drawn: a
// background is drawn once into the base layer anyway.
constexpr std::size_t max_filtered_pixels = 1 << 20;

}  // namespace

const std::vector<rgba>* image::filtered(int scale, bool transparency) const {
    // Past the limit no tile is kept and the caller filters while drawing. A 512 x 512 image at
    // scale 2 is exactly 1 << 20 and is kept; 513 x 512 is not.
    if (std::size_t(width) * height * scale * scale > max_filtered_pixels) return nullptr;
    // Only one tile is kept; asking for another scale or transparency replaces it.
    if (filtered_scale_ == scale && filtered_transparency_ == int(transparency)) return &filtered_;
    canvas tile(width, height, scale);
    // The tile is the image drawn smooth at position 0, with no light, into a canvas of its own
    // size.
    draw_image_smooth(tile, *this, {0, 0}, {transparency, true}, {0, 0, tile.width, tile.height});
    filtered_ = std::move(tile.pixels);
    filtered_scale_ = scale, filtered_transparency_ = int(transparency);
    return &filtered_;
}

void draw_image(canvas& c, const image& img, PIXPOINT position, const paint& how) {
    const span2 o = output_span(c, position.x, position.y, position.x + img.width,
                                position.y + img.height);
    // Nothing is drawn when the footprint is clipped away or the image is empty.
    if (o.empty() || img.width == 0 || img.height == 0) return;
    const int s = c.scale;
    // Smooth matters only above scale 1: at scale 1 each output centre falls on a bitmap centre
    // and the weights reduce to a single pixel.
    if (how.smooth && s > 1) {
        if (const std::vector<rgba>* tile = img.filtered(s, how.transparency))
            return draw_filtered(c, *tile, img, position, how, o);
        return draw_image_smooth(c, img, position, how, o);
    }
    const bool transparency = how.transparency;
    const lighting* light = effective(how);
    // Source column of each output column, worked out once per draw.
    thread_local std::vector<int> columns;
    columns.resize(std::size_t(o.x1 - o.x0));
    // At scale 3 with position.x 2, output column 7 is floor_div(7, 3) - 2 = source column 0.
    for (int ox = o.x0; ox < o.x1; ++ox) columns[std::size_t(ox - o.x0)] = floor_div(ox, s) - position.x;
    for (int oy = o.y0; oy < o.y1; ++oy) {
        const int sy = floor_div(oy, s) - position.y;
        const rgba* row = &img.pixels[std::size_t(sy) * img.width];
        rgba* out = &c.at(o.x0, oy);
        const int n = o.x1 - o.x0;
        if (s == 1) {
            const rgba* in = row + (o.x0 - position.x);
            // An opaque, unlit row at scale 1 is a straight copy.
            if (!transparency && !light) {
                std::copy(in, in + n, out);
                continue;
            }
            for (int k = 0; k < n; ++k)
                if (!transparency || !is_pure_black(in[k])) out[k] = light ? (*light)(in[k]) : in[k];
            continue;
        }
        for (int k = 0; k < n; ++k) {
            const rgba& p = row[columns[std::size_t(k)]];
            if (transparency && is_pure_black(p)) continue;
            out[k] = light ? (*light)(p) : p;
        }
    }
}

void draw_needle(canvas& c, const image& img, PIXPOINT position, PIXPOINT rotation_point,
                 double angle_degrees, const paint& how) {
    if (img.width == 0 || img.height == 0) return;
    // The bitmap points right, at 90 degrees; turn it by the rest.
    const double turn = (angle_degrees - 90.0) * std::numbers::pi / 180.0;
    const double cs = std::cos(turn), sn = std::sin(turn);
    // Pixel centres: rotation_point's centre lands on position's centre.
    const double px = position.x + 0.5, py = position.y + 0.5;
    const double rx = rotation_point.x + 0.5, ry = rotation_point.y + 0.5;

    // The turned bounds limit the rows and columns walked; each pixel in them is then mapped back
    // into the bitmap.
    const needle_bounds b = turned_bounds(img, position, rotation_point, angle_degrees);
    const span2 o = output_span(c, b.x0, b.y0, b.x1, b.y1);
    if (o.empty()) return;

    const double inv = 1.0 / c.scale;
    const int w = img.width, h = img.height, pw = w + 2;
    const bool smooth = how.smooth;
    const lighting* light = effective(how);
    const std::vector<sample>& table = img.samples(how.transparency);
    for (int oy = o.y0; oy < o.y1; ++oy) {
        const double gy = (oy + 0.5) * inv - py;
        // The row pointer starts at column 0 because columns are indexed by ox below.
        rgba* out = &c.at(0, oy);
        // A thin needle covers a small part of its turned bounds: walk only
        // the columns whose back-projection can land in the bitmap. Both
        // bitmap coordinates are linear in ox; the span is widened by a
        // column each side and every pixel is still tested below, so the
        // picture is the same as walking the whole row.
        int first = o.x0, last = o.x1;
        const auto narrow = [&](double at0, double step, double lo, double hi) {
            // at0 + step * ox within (lo, hi)
            if (std::abs(step) < 1e-12) {
                // A zero step leaves the coordinate constant along the row, so either every column
                // or none can land.
                if (at0 <= lo || at0 >= hi) first = last;
                return;
            }
            double a = (lo - at0) / step, b = (hi - at0) / step;
            if (a > b) std::swap(a, b);
            // The range is widened by one column before and two after, and stays within [o.x0,
            // o.x1) since narrow only shrinks it; the 1e9 limits keep the int casts in range. With
            // at0 -5, step 0.5, lo -1 and hi 10, a is 8 and b is 30, so columns 7 to 31 are
            // walked.
            first = std::max(first, int(std::max(-1e9, std::floor(a))) - 1);
            last = std::min(last, int(std::min(1e9, std::ceil(b))) + 2);
        };
        const double g0 = 0.5 * inv - px;  // gx at ox = 0
        // bx is linear in ox: at0 is its value at ox 0 and the step is inv times cos; the range
        // (-1, w) matches the test below.
        narrow(rx + g0 * cs + gy * sn - 0.5, inv * cs, -1, w);
        narrow(ry - g0 * sn + gy * cs - 0.5, -inv * sn, -1, h);
        for (int ox = first; ox < last; ++ox) {
            const double gx = (ox + 0.5) * inv - px;
            // Back into the bitmap, in pixel-index space (centres at k).
            const double bx = rx + gx * cs + gy * sn - 0.5;
            const double by = ry - gx * sn + gy * cs - 0.5;
            // Points at or past -1 and w have no opaque neighbour, and the open range keeps all
            // four taps inside the bordered table.
            if (bx <= -1 || by <= -1 || bx >= w || by >= h) continue;
            if (!smooth) {
                // The bitmap pixel whose square holds the point.
                const int nx = int(bx + 1.5) - 1, ny = int(by + 1.5) - 1;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const rgba& p = img.at(nx, ny);
                if (how.transparency && is_pure_black(p)) continue;
                out[ox] = light ? (*light)(p) : p;
                continue;
            }
            // Indices into the bordered samples: bx > -1, so the cast floors.
            const int x0 = int(bx + 1), y0 = int(by + 1);
            const float fx = float(bx + 1 - x0), fy = float(by + 1 - y0);
            const sample* top = &table[std::size_t(y0) * pw + x0];
            const sample* bottom = top + pw;
            const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy,
                        w11 = fx * fy;
            const float cover = top[0].a * w00 + top[1].a * w10 + bottom[0].a * w01 + bottom[1].a * w11;
            if (cover <= 0) continue;
            const float r = top[0].r * w00 + top[1].r * w10 + bottom[0].r * w01 + bottom[1].r * w11;
            const float g = top[0].g * w00 + top[1].g * w10 + bottom[0].g * w01 + bottom[1].g * w11;
            const float b = top[0].b * w00 + top[1].b * w10 + bottom[0].b * w01 + bottom[1].b * w11;
            // The weights sum to 1 and alphas are at most 1, so cover can pass 1 only by float
            // error; it is capped before blending.
            put(out[ox], r / cover, g / cover, b / cover, std::min(cover, 1.0f), light);
        }
    }
}

PIXBOX needle_area(int scale, const image& img, PIXPOINT position, PIXPOINT rotation_point, double angle_degrees) {
    if (img.width == 0 || img.height == 0) return {0, 0, 0, 0};
    const needle_bounds b = turned_bounds(img, position, rotation_point, angle_degrees);
    // Unlike output_span, the box is not clipped to the canvas; floor and ceil take every output
    // pixel the turned bitmap can touch.
    const int x0 = int(std::floor(b.x0 * scale)), y0 = int(std::floor(b.y0 * scale));
    return {x0, y0, int(std::ceil(b.x1 * scale)) - x0, int(std::ceil(b.y1 * scale)) - y0};
}

namespace {

// The strip and its window, each filtered: the strip's colour at the
// point, added to each opaque window pixel around it, then those mixed
// by their weights; pure black window pixels hide the strip.
void draw_strip_smooth(canvas& c, const image& strip, const image& window, PIXPOINT position,
                       double offset_x, double offset_y, const paint& how, span2 o) {
    const lighting* light = effective(how);
    const int s = c.scale;
    thread_local std::vector<axis_tap> window_columns, window_rows, strip_columns, strip_rows;
    // The strip's taps use an origin moved back by the offset, so window point x shows strip point
    // x + offset.
    edge_held_taps(window_columns, o.x0, o.x1, s, position.x, window.width);
    edge_held_taps(window_rows, o.y0, o.y1, s, position.y, window.height);
    edge_held_taps(strip_columns, o.x0, o.x1, s, position.x - offset_x, strip.width);
    edge_held_taps(strip_rows, o.y0, o.y1, s, position.y - offset_y, strip.height);
    for (int oy = o.y0; oy < o.y1; ++oy) {
        const axis_tap& wy = window_rows[std::size_t(oy - o.y0)];
        const axis_tap& sy = strip_rows[std::size_t(oy - o.y0)];
        const rgba* w_top = &window.pixels[std::size_t(wy.i0) * window.width];
        const rgba* w_bottom = &window.pixels[std::size_t(wy.i1) * window.width];
        const rgba* s_top = &strip.pixels[std::size_t(sy.i0) * strip.width];
        const rgba* s_bottom = &strip.pixels[std::size_t(sy.i1) * strip.width];
        rgba* out = &c.at(o.x0, oy);
        for (int k = 0; k < o.x1 - o.x0; ++k) {
            const axis_tap& sx = strip_columns[std::size_t(k)];
            const float s00 = (1 - sx.f) * (1 - sy.f), s10 = sx.f * (1 - sy.f), s01 = (1 - sx.f) * sy.f,
                        s11 = sx.f * sy.f;
            const rgba &a = s_top[sx.i0], &b = s_top[sx.i1], &cc = s_bottom[sx.i0], &d = s_bottom[sx.i1];
            const float sr = a.r * s00 + b.r * s10 + cc.r * s01 + d.r * s11;
            const float sg = a.g * s00 + b.g * s10 + cc.g * s01 + d.g * s11;
            const float sb = a.b * s00 + b.b * s10 + cc.b * s01 + d.b * s11;
            const axis_tap& wx = window_columns[std::size_t(k)];
            const rgba* taps[4] = {&w_top[wx.i0], &w_top[wx.i1], &w_bottom[wx.i0], &w_bottom[wx.i1]};
            if (*taps[0] == *taps[1] && *taps[0] == *taps[2] && *taps[0] == *taps[3]) {
                // Inside the window's flat field, as most of it is: one pixel's sum.
                const rgba& wp = *taps[0];
                // Strip and window colours add, each channel capped at 255, and the sum is opaque;
                // a black window pixel without transparency draws opaque black.
                if (!is_pure_black(wp))
                    put(out[k], std::min(255.0f, sr + wp.r), std::min(255.0f, sg + wp.g), std::min(255.0f, sb + wp.b),
                        1.0f, light);
                else if (!how.transparency)
                    put(out[k], 0, 0, 0, 1.0f, light);
                continue;
            }
            const float weights[4] = {(1 - wx.f) * (1 - wy.f), wx.f * (1 - wy.f), (1 - wx.f) * wy.f, wx.f * wy.f};
            float cover = 0, r = 0, g = 0, bl = 0;
            for (int t = 0; t < 4; ++t) {
                const rgba& wp = *taps[t];
                if (is_pure_black(wp)) {
                    // Hides the strip: not drawn under transparency, black without.
                    if (!how.transparency) cover += weights[t];
                    continue;
                }
                cover += weights[t];
                r += weights[t] * std::min(255.0f, sr + wp.r);
                g += weights[t] * std::min(255.0f, sg + wp.g);
                bl += weights[t] * std::min(255.0f, sb + wp.b);
            }
            if (cover <= 0) continue;
            // Black taps counted without transparency add cover but no colour, darkening the edge
            // toward black.
            put(out[k], r / cover, g / cover, bl / cover, cover, light);
        }
    }
}

}  // namespace

void draw_strip(canvas& c, const image& strip, const image& window, PIXPOINT position,
                double offset_x, double offset_y, const paint& how) {
    const span2 o = output_span(c, position.x, position.y, position.x + window.width,
                                position.y + window.height);
    if (o.empty() || strip.width == 0 || strip.height == 0 || window.width == 0 || window.height == 0) return;
    // Smooth only above scale 1, as in draw_image.
    if (how.smooth && c.scale > 1)
        return draw_strip_smooth(c, strip, window, position, offset_x, offset_y, how, o);
    const bool transparency = how.transparency;
    const lighting* light = effective(how);
    const double inv = 1.0 / c.scale;
    // Which window and strip column each output column shows, worked out
    // once per draw: the inner loop is then whole numbers only.
    thread_local std::vector<int> window_columns, strip_columns;
    window_columns.resize(std::size_t(o.x1 - o.x0));
    strip_columns.resize(std::size_t(o.x1 - o.x0));
    for (int ox = o.x0; ox < o.x1; ++ox) {
        // Window columns come from output pixel centres, clamped to the window. The strip column
        // floors the same point moved by offset_x, so a fractional offset shifts the strip at
        // output resolution. At scale 2 with position.x 10, ox 21 gives wx 0.75, which is window
        // column 0; offset_x 3.5 gives strip column 4.
        const double wx = (ox + 0.5) * inv - position.x;
        window_columns[std::size_t(ox - o.x0)] = std::clamp(int(std::floor(wx)), 0, window.width - 1);
        strip_columns[std::size_t(ox - o.x0)] = int(std::floor(wx + offset_x));
    }
    const rgba black{0, 0, 0, 255};
    for (int oy = o.y0; oy < o.y1; ++oy) {
        const double wy = (oy + 0.5) * inv - position.y;
        const int wyi = std::clamp(int(std::floor(wy)), 0, window.height - 1);
        const int sy = int(std::floor(wy + offset_y));
        // A row outside the strip shows black strip pixels, so the window's own colour is drawn
        // there.
        const bool strip_row = sy >= 0 && sy < strip.height;
        const rgba* window_row = &window.pixels[std::size_t(wyi) * window.width];
        const rgba* strip_row_pixels = strip_row ? &strip.pixels[std::size_t(sy) * strip.width] : nullptr;
        rgba* out = &c.at(o.x0, oy);
        for (int k = 0; k < o.x1 - o.x0; ++k) {
            const rgba& wp = window_row[window_columns[std::size_t(k)]];
            if (is_pure_black(wp)) {
                // A black window pixel hides the strip, and under
                // transparency lets whatever is below show.
                if (!transparency) out[k] = black;
                continue;
            }
            const int sx = strip_columns[std::size_t(k)];
            rgba sp = black;
            // A strip column outside the strip counts as black, adding nothing to the window.
            if (strip_row && sx >= 0 && sx < strip.width) sp = strip_row_pixels[sx];
            // The sum is capped per channel and opaque.
            const rgba sum{std::uint8_t(std::min(255, sp.r + wp.r)), std::uint8_t(std::min(255, sp.g + wp.g)),
                           std::uint8_t(std::min(255, sp.b + wp.b)), 255};
            out[k] = light ? (*light)(sum) : sum;
        }
    }
}

void draw_text_box(canvas& c, const coverage_mask& mask, PIXPOINT position, RGB32 fore,
                   RGB32 back, bool back_transparent) {
    const int s = c.scale;
    // The mask is in output pixels, placed at position times the scale.
    const int x0 = position.x * s, y0 = position.y * s;
    // Colours are taken with red in the low byte.
    const float fr = float(fore & 0xFF), fg = float((fore >> 8) & 0xFF),
                fb = float((fore >> 16) & 0xFF);
    const rgba back_pixel{std::uint8_t(back & 0xFF), std::uint8_t((back >> 8) & 0xFF),
                          std::uint8_t((back >> 16) & 0xFF), 255};
    const span2 d = drawable(c);
    for (int my = 0; my < mask.height; ++my) {
        const int oy = y0 + my;
        // Each mask pixel is clipped on its own against the drawable part.
        if (oy < d.y0 || oy >= d.y1) continue;
        for (int mx = 0; mx < mask.width; ++mx) {
            const int ox = x0 + mx;
            if (ox < d.x0 || ox >= d.x1) continue;
            rgba& d = c.at(ox, oy);
            // An opaque background fills every mask pixel before the text colour is blended over
            // it by the mask's alpha.
            if (!back_transparent) d = back_pixel;
            const std::uint8_t a = mask.alpha[std::size_t(my) * mask.width + mx];
            if (a) blend(d, fr, fg, fb, a / 255.0f);
        }
    }
}

}  // namespace gauge_host
