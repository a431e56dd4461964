// The one compositor: a window of gauges drawn as the simulator shows a
// panel window, at any number of output pixels per window pixel. The
// background is stretched over the window (its pure black left
// transparent), then each gauge's picture is fitted into its box in
// drawing order, keeping its own transparency; a gauge that could not be
// loaded is a hatched placeholder labelled with its line. The panel is
// drawn in the scene's light (the compositor is made anew for another). `render`,
// `panel render`, a script's render line and the live window (and its S
// key) all draw through here, so they show the same pixels.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "draw/canvas.h"
#include "scene/scene.h"

namespace gauge_host {

// A window's picture at factor output pixels per window pixel: its size,
// and where each gauge box lands. Integer factors are the command line's
// --scale; the live window's is whatever fits it.
struct placement {
    double factor = 1;
    int width = 1, height = 1;  // output pixels
    std::vector<PIXBOX> boxes;  // per gauge line, in output pixels
    // Output pixels per unit of each gauge line's window space, across and
    // down: the factor for a window, more or less on a screen.
    std::vector<double> units_x, units_y;
    std::vector<PIXBOX> windows;  // per screen window, in output pixels
    // The whole scale each gauge line's module is drawn at: the one that
    // covers the largest of its boxes, so that it is only ever shrunk into
    // a box, and one picture serves every line placing the module.
    std::vector<int> scales;
};

// Throws host_error naming the scene when the picture would not fit in
// memory.
placement place_scene(const scene& s, double factor);

// The one mapping from output pixels to gauge pixels: the gauge drawn
// last under the output pixel, and the gauge pixel under that pixel's
// centre. On a screen the topmost shown window under the pixel takes it,
// and only its gauges are looked at; hidden windows are not there. Placeholders are hit too: the caller tells them by their null
// host; their "gauge pixel" is the offset into the box.
scene_hit locate(const scene& s, const placement& p, PIXPOINT output_point);
// The gauge pixel under an output pixel's centre for one gauge line,
// wherever the point is (a held button's pointer may leave the box).
PIXPOINT gauge_point(const scene& s, const placement& p, int gauge, PIXPOINT output_point);
// The inverse: the output pixel of a gauge line whose centre lands on
// the gauge pixel, or the nearest where the line is shrunk past it.
PIXPOINT output_point(const scene& s, const placement& p, int gauge, PIXPOINT gauge_pixel);
// The inverse of gauge_point: the output pixels that show an area of one
// gauge line's own pixels (for a placeholder, of its box's pixels at
// factor 1), its edges rounded outward. The mouse areas' outlines and the
// parts of the window drawn again both come from here.
PIXBOX output_area(const scene& s, const placement& p, int gauge, PIXBOX gauge_area);
// At factor 1: window pixels, as scripts give them.
scene_hit locate(const scene& s, PIXPOINT window_point);
// The screen window under an output pixel, topmost first; -1 for none.
int window_at(const scene& s, const placement& p, PIXPOINT output_point);
// Whether a gauge line is drawn: always, but on a screen only while its
// window is shown.
bool gauge_shown(const scene& s, int gauge);

// A gauge line's picture at its placement's scale; null when none.
using picture_source = std::function<const canvas*(int gauge, int scale)>;

class compositor {
public:
    compositor(const scene& s, double factor);

    const placement& placed() const { return placed_; }
    // Draws the window within clip (output pixels) into out, which has the
    // placement's size: every pixel there is drawn afresh, the same as
    // when the whole window is drawn.
    void draw(canvas& out, PIXBOX clip, const picture_source& pictures);
    // The whole window, as a new picture.
    canvas draw(const picture_source& pictures);

private:
    const scene& scene_;
    placement placed_;
    // What lies under the gauges of one window at the output size: its
    // bitmap, or its fill where it has none.
    struct window_layer {
        std::vector<rgba> pixels;  // box's pixels; empty: fill
        rgba fill{};
        PIXBOX box{0, 0, 0, 0};  // the part of the window within the picture, output pixels
    };
    void draw_layer(canvas& out, PIXBOX clip, const window_layer& layer, bool over);
    std::vector<window_layer> layers_;  // one window's own, or one per screen window
    rgba outside_{};
    std::vector<std::optional<canvas>> placeholders_;  // per gauge line, made when first drawn
};

}  // namespace gauge_host
