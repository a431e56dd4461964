// The example aircraft's main panel: a plain painted instrument panel of
// the period under a glareshield, with a recess for each instrument that
// examples/panel/panel.cfg places on it and an engraved plate under each.
#include "artwork.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// Everything is laid out in the window's own space, which the panel file
// sets with size_mm; the bitmap is drawn smaller and the host stretches it.
constexpr double to_bitmap = double(example_panel_width) / example_window_width;

// A hole in the panel seen at an angle under light from the upper left:
// dark on its upper-left wall, catching the light on its lower-right lip.
void round_recess(cairo_t* cr, double cx, double cy, double r) {
    circle(cr, cx + 1.5, cy + 1.5, r + 3);
    set_rgb(cr, 112, 122, 112);
    cairo_fill(cr);
    circle(cr, cx - 1, cy - 1, r + 2);
    set_rgb(cr, 24, 27, 25);
    cairo_fill(cr);
    circle(cr, cx, cy, r);
    set_rgb(cr, 36, 40, 37);
    cairo_fill(cr);
}

void box_recess(cairo_t* cr, double x, double y, double w, double h) {
    cairo_rectangle(cr, x - 3, y - 3, w + 8, h + 8);
    set_rgb(cr, 112, 122, 112);
    cairo_fill(cr);
    cairo_rectangle(cr, x - 4, y - 4, w + 7, h + 7);
    set_rgb(cr, 24, 27, 25);
    cairo_fill(cr);
    cairo_rectangle(cr, x - 2, y - 2, w + 4, h + 4);
    set_rgb(cr, 36, 40, 37);
    cairo_fill(cr);
}

constexpr ScrewLook panel_screw{.radius = 5, .light_offset = 1.5, .light_radius = 0.5,
                                .light = {0.80, 0.80, 0.78}, .shade = {0.30, 0.31, 0.30},
                                .slot_inset = 0.8, .slot_half_width = 0.8, .slot = {30, 30, 30}};

// An engraved cream plate with black lettering, held by two screws.
void plate(cairo_t* cr, const char* text, double cx, double cy, double w) {
    const double h = 22;
    cairo_rectangle(cr, cx - w / 2 + 1.5, cy - h / 2 + 1.5, w, h);
    set_rgb(cr, 28, 31, 29);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - w / 2, cy - h / 2, w, h);
    set_rgb(cr, 214, 204, 176);
    cairo_fill(cr);
    cairo_rectangle(cr, cx - w / 2 + 2.5, cy - h / 2 + 2.5, w - 5, h - 5);
    cairo_set_line_width(cr, 1.2);
    set_rgb(cr, 120, 112, 92);
    cairo_stroke(cr);
    use_font(cr, Face::sans_bold, 12);
    set_rgb(cr, 34, 32, 28);
    text_centred(cr, text, cx, cy);
}

}  // namespace

Picture draw_instrument_panel() {
    Canvas c(example_panel_width, example_panel_height);
    cairo_t* cr = c.cr;
    cairo_scale(cr, to_bitmap, to_bitmap);
    const double W = example_window_width, H = example_window_height;

    // Painted steel, a little lighter towards the top where the light falls.
    cairo_pattern_t* paint = cairo_pattern_create_linear(0, 0, 0, H);
    cairo_pattern_add_color_stop_rgb(paint, 0, 0.29, 0.32, 0.29);
    cairo_pattern_add_color_stop_rgb(paint, 1, 0.20, 0.23, 0.21);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_set_source(cr, paint);
    cairo_fill(cr);
    cairo_pattern_destroy(paint);

    // Glareshield: a dark padded lip over the whole width.
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, W, 0);
    cairo_line_to(cr, W, 52);
    cairo_curve_to(cr, W * 0.75, 66, W * 0.25, 66, 0, 52);
    cairo_close_path(cr);
    set_rgb(cr, 30, 29, 27);
    cairo_fill(cr);
    cairo_move_to(cr, 0, 52);
    cairo_curve_to(cr, W * 0.25, 66, W * 0.75, 66, W, 52);
    cairo_set_line_width(cr, 2.5);
    set_rgb(cr, 88, 84, 76);
    cairo_stroke(cr);

    // Where the panel file puts the instruments.
    box_recess(cr, example_autopilot_x, example_autopilot_y, 146, 179);
    for (const double x : {example_fuel_left_x, example_fuel_right_x})
        round_recess(cr, x + example_fuel_size / 2.0, example_fuel_y + example_fuel_size / 2.0, example_fuel_size / 2.0 + 2);
    round_recess(cr, example_clock_x + example_clock_size / 2.0, example_clock_y + example_clock_size / 2.0,
                 example_clock_size / 2.0 + 2);

    plate(cr, "PILOTA AUTOMATICO", example_autopilot_x + 73, example_autopilot_y + 205, 150);
    plate(cr, "CARBURANTE", (example_fuel_left_x + example_fuel_right_x + example_fuel_size) / 2.0,
          example_fuel_y + example_fuel_size + 32, 120);
    plate(cr, "OROLOGIO", example_clock_x + example_clock_size / 2.0, example_clock_y + example_clock_size + 40, 100);

    // The panel is held to the airframe at its corners and along its foot.
    const double screws[][3] = {{14, 80, 20}, {W - 14, 80, 75}, {14, H - 14, 140}, {W - 14, H - 14, 35},
                                {W / 2, H - 14, 100}, {W / 4, H - 14, 55}, {3 * W / 4, H - 14, 165}};
    for (const auto& s : screws) screw(cr, s[0], s[1], s[2], panel_screw);

    Picture p = c.picture();
    // Opaque throughout: pure black would let the outside world show.
    lift_blacks(p, 1);
    return p;
}
