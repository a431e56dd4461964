// The gauge author's template (sdk/template/): a plain dial of 0 to 100
// over 270 degrees, its needle and a lamp, simple enough to paint over.
#include "artwork.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double cx = template_dial_size / 2.0, cy = template_dial_size / 2.0;

// The template's needle points at 225 degrees (lower left) for 0 and turns
// clockwise through straight up (50) to 135 degrees (lower right) for 100.
double scale_degrees(double value) { return 225.0 + 270.0 * value / 100.0; }

// A point at radius r in the direction d degrees clockwise from straight up.
void at_bearing(double d, double r, double& x, double& y) {
    x = cx + r * std::sin(d * pi / 180.0);
    y = cy - r * std::cos(d * pi / 180.0);
}

}  // namespace

Picture draw_template_dial() {
    Canvas canvas(template_dial_size, template_dial_size);
    cairo_t* cr = canvas.cr;
    circle(cr, cx, cy, cx - 0.5);
    set_rgb(cr, 90, 90, 96);
    cairo_fill(cr);
    circle(cr, cx, cy, cx - 6.0);
    set_rgb(cr, template_face.r, template_face.g, template_face.b);
    cairo_fill(cr);

    set_rgb(cr, 235, 235, 235);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int v = 0; v <= 100; v += 5) {
        const bool major = v % 10 == 0;
        double x0, y0, x1, y1;
        at_bearing(scale_degrees(v), major ? 56.0 : 62.0, x0, y0);
        at_bearing(scale_degrees(v), 70.0, x1, y1);
        cairo_set_line_width(cr, major ? 2.5 : 1.2);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
    }
    use_font(cr, Face::sans_bold, 12.0);
    for (int v = 0; v <= 100; v += 20) {
        double x, y;
        at_bearing(scale_degrees(v), 45.0, x, y);
        text_centred(cr, std::to_string(v), x, y);
    }
    // The readout's window, a shade above black so that it is drawn.
    cairo_rectangle(cr, 60, 118, 40, 16);
    set_rgb(cr, 16, 16, 16);
    cairo_fill(cr);
    return canvas.picture();
}

Picture draw_template_needle() {
    Canvas canvas(68, 9);
    cairo_t* cr = canvas.cr;
    set_rgb(cr, 255, 255, 255);
    cairo_move_to(cr, 4, 2.5);
    cairo_line_to(cr, 67, 4.0);
    cairo_line_to(cr, 67, 5.0);
    cairo_line_to(cr, 4, 6.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    circle(cr, 8.5, 4.5, 4.5);
    set_rgb(cr, 200, 60, 40);
    cairo_fill(cr);
    return canvas.picture();
}

Picture draw_template_lamp(bool lit) {
    Canvas canvas(16, 16);
    cairo_t* cr = canvas.cr;
    circle(cr, 8, 8, 8);
    set_rgb(cr, 60, 60, 64);
    cairo_fill(cr);
    circle(cr, 8, 8, 6);
    if (lit) set_rgb(cr, 255, 64, 32);
    else set_rgb(cr, 70, 20, 16);
    cairo_fill(cr);
    return canvas.picture();
}
