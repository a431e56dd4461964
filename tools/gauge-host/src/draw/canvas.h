// Pictures in memory: the bitmaps a module holds, decoded once, and the
// canvas a frame is drawn on, with the drawing operation of each element
// type. Everything is drawn destination first: each output pixel at the
// canvas's scale asks which bitmap pixels land on it, so a larger scale
// draws needles and strips at their finer positions instead of blowing up
// a small picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gauges.h"

namespace gauge_host {

// 0xAABBGGRR in memory order R, G, B, A; alpha 0 where nothing is drawn.
struct rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const rgba&) const = default;
};

// One bitmap pixel ready for bilinear sampling: its colour times a, where
// a is 0 for a pixel that takes no part (transparent, or outside).
struct sample {
    float r = 0, g = 0, b = 0, a = 0;
};

struct image {
    int width = 0;
    int height = 0;
    int bits = 0;  // depth of the resource it came from
    std::vector<rgba> pixels;  // top row first, every pixel opaque
    const rgba& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }

    // The pixels as samples with a border of empty ones all round, made on
    // first use: a turned needle samples every frame and should not test
    // bounds and transparency per tap. Made again if transparency differs.
    const std::vector<sample>& samples(bool transparency) const;

    // The bitmap filtered bilinearly to scale times its size, each pixel's
    // alpha the share of it that opaque pixels cover; made on first use
    // and kept for the last scale asked, so that a lamp drawn larger every
    // frame costs a copy. Null for a bitmap too large to keep twice.
    const std::vector<rgba>* filtered(int scale, bool transparency) const;

private:
    mutable std::vector<sample> samples_;
    mutable int samples_transparency_ = -1;
    mutable std::vector<rgba> filtered_;
    mutable int filtered_scale_ = 0, filtered_transparency_ = -1;
};

inline bool is_pure_black(const rgba& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// The panel's light: it multiplies each channel of a lit pixel by its
// own over 255, rounded. White, the default, leaves every colour as it is.
class lighting {
public:
    static constexpr RGB32 white = 0xFFFFFF;
    explicit lighting(RGB32 colour = white);
    RGB32 colour() const { return colour_; }
    bool is_white() const { return colour_ == white; }
    rgba operator()(const rgba& p) const { return {r_[p.r], g_[p.g], b_[p.b], p.a}; }
    RGB32 operator()(RGB32 c) const {
        return RGB32(r_[c & 0xFF]) | RGB32(g_[(c >> 8) & 0xFF]) << 8 | RGB32(b_[(c >> 16) & 0xFF]) << 16;
    }

private:
    RGB32 colour_;
    std::uint8_t r_[256], g_[256], b_[256];
};

// Lights count pixels in place; what a panel's background needs.
void light_pixels(rgba* p, std::size_t count, const lighting& light);

// How one element's bitmap is laid down, from its image flags at that
// frame and the host's light.
struct paint {
    bool transparency = false;  // IMAGE_USE_TRANSPARENCY: pure black is not drawn
    // IMAGE_BILINEAR_COLOR: wherever the bitmap is drawn larger, smaller or
    // turned it is filtered bilinearly, from its opaque pixels only, so
    // that transparent black lends no dark fringe; else each output pixel
    // takes the nearest bitmap pixel.
    bool smooth = false;
    const lighting* light = nullptr;  // null: drawn unlit (IMAGE_USE_BRIGHT, or white light)
};

struct canvas {
    int width = 0;   // in output pixels: gauge pixels times scale
    int height = 0;
    int scale = 1;
    std::vector<rgba> pixels;
    // Drawing stays within this box of output pixels (end exclusive), so
    // that part of a picture can be drawn again on its own.
    PIXBOX clip{0, 0, 1 << 30, 1 << 30};

    canvas() = default;
    canvas(int gauge_width, int gauge_height, int scale);
    void clear();
    rgba& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const rgba& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    // The pixel standing for gauge pixel (x, y): the top-left one of its
    // scale x scale block.
    const rgba& gauge_pixel(int x, int y) const { return at(x * scale, y * scale); }
};

// Source over destination with coverage a (0..1) of a source colour.
void blend(rgba& d, float r, float g, float b, float a);

// Whole rows of pixels copied, compared and cleared sixteen bytes at a
// step: the C runtime's own memcpy, memcmp and memset, as Wine provides
// them, cost the live window more than drawing its gauges.
void copy_pixels(rgba* to, const rgba* from, std::size_t count);
bool same_pixels(const rgba* a, const rgba* b, std::size_t count);
void clear_pixels(rgba* to, std::size_t count);

// A bitmap with its top-left corner at position. At scale 1 it is copied
// pixel for pixel; larger, a smooth one is filtered with its edge pixels
// held beyond its edges, so that only transparent black blends into what
// lies below.
void draw_image(canvas& c, const image& img, PIXPOINT position, const paint& how);

// The needle bitmap turned about rotation_point (a pixel of the bitmap),
// which is placed on position, so that the bitmap's rightward direction
// points at angle (clockwise from up). A smooth needle is sampled
// bilinearly: transparent pixels take no part in the mix and the rest is
// blended by how much of the sample they cover.
void draw_needle(canvas& c, const image& img, PIXPOINT position, PIXPOINT rotation_point,
                 double angle_degrees, const paint& how);
// The output pixels draw_needle may touch at scale, before any clip.
PIXBOX needle_area(int scale, const image& img, PIXPOINT position, PIXPOINT rotation_point, double angle_degrees);

// The strip seen through the window at position, the window looking
// offset_x, offset_y pixels into the strip.
void draw_strip(canvas& c, const image& strip, const image& window, PIXPOINT position,
                double offset_x, double offset_y, const paint& how);

// Text coverage, one byte a pixel, at the canvas's scale.
struct coverage_mask {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

// A string element's box: the back colour unless transparent, then the
// fore colour through the coverage.
void draw_text_box(canvas& c, const coverage_mask& mask, PIXPOINT position, RGB32 fore,
                   RGB32 back, bool back_transparent);

}  // namespace gauge_host
