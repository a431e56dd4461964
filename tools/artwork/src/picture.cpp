/*
 * Turns cairo image surfaces into the tool's plain RGB pictures and back, and sets up cairo
 * drawing with fixed settings. A Canvas owns an ARGB surface and its context; drawing code paints
 * through cr, and Canvas::picture flushes the surface and hands it to from_surface, which leaves
 * each pixel either transparent black or an opaque non-black colour. Fonts come from fixed files
 * through one shared FreeType library and are cached per face, so use_font can be called for every
 * text. to_surface goes the other way for previews.
 */
#include "picture.h"

#include <numbers>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_DRIVER_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Copies the w by h block whose top-left is (x0, y0); the block must lie inside this picture, as
// at checks no bounds.
Picture Picture::crop(int x0, int y0, int w, int h) const {
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = at(x0 + x, y0 + y);
    return out;
}

// Indices are in the same row-major order as Picture's pixels, so one flat loop maps each through
// the palette.
Picture Indexed::expand() const {
    Picture out(width, height);
    for (size_t i = 0; i < indices.size(); ++i) out.pixels[i] = palette[indices[i]];
    return out;
}

// Cairo's ARGB32 keeps each pixel as a native 32-bit word, alpha in the top byte and colour
// premultiplied by it.
Picture from_surface(cairo_surface_t* surface) {
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Picture out(w, h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            if (a < 128) continue;  // stays transparent
            // Undoes the premultiplication with rounding: alpha 200 and stored 100 give (25500 +
            // 100) / 200 = 128. The alpha test above keeps a from being 0.
            auto un = [a](unsigned c) { return uint8_t((c * 255 + a / 2) / a); };
            Rgb c{un(p >> 16 & 0xff), un(p >> 8 & 0xff), un(p & 0xff)};
            // An opaque pixel may never read as the transparent colour.
            if (c.is_black()) c = {1, 1, 1};
            out.at(x, y) = c;
        }
    }
    return out;
}

// Every pixel is tested, transparent black included; with floor 1 only pure black changes,
// becoming (1, 1, 1), while (0, 0, 200) stays.
void lift_blacks(Picture& picture, uint8_t floor) {
    for (Rgb& c : picture.pixels)
        if (c.r < floor && c.g < floor && c.b < floor) c = {floor, floor, floor};
}

// The caller owns the returned surface. Integer division samples the source, so at scale 4 each
// pixel becomes a 4 by 4 block.
cairo_surface_t* to_surface(const Picture& picture, int scale) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width * scale,
                                                    picture.height * scale);
    // Cairo needs a flush before its data is written directly and mark_dirty afterwards.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < picture.height * scale; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < picture.width * scale; ++x) {
            const Rgb c = picture.at(x / scale, y / scale);
            row[x] = 0xff000000u | c.key();
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// A new ARGB32 surface starts zeroed, fully transparent. Grey anti-aliasing, the fill rule,
// tolerance and font options are all set here rather than left to the machine's defaults.
Canvas::Canvas(int w, int h)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_tolerance(cr, 0.02);
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_subpixel_order(fo, CAIRO_SUBPIXEL_ORDER_RGB);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, fo);
    cairo_font_options_destroy(fo);
}

// The context is destroyed before the surface it draws on.
Canvas::~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

namespace {

const char* font_file(Face face) {
    switch (face) {
    case Face::serif: return "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
    case Face::serif_bold: return "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf";
    case Face::sans_bold: return "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
    case Face::sans_narrow_bold:
        return "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Bold.ttf";
    case Face::sans_condensed_bold:
        return "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
    }
    return nullptr;
}

// Made once, on the first call, and kept for the whole run; failing to start it ends the program.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            std::fprintf(stderr, "artwork: cannot start FreeType\n");
            std::exit(1);
        }
        // FT_Init_FreeType honours FREETYPE_PROPERTIES from the environment;
        // pin the TrueType hinting engine so that cannot change the glyphs.
        FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
        FT_Property_Set(lib, "truetype", "interpreter-version", &interpreter);
        return lib;
    }();
    return library;
}

// One slot per Face enumerator, five in all; each font file is opened once and its cairo face
// reused for every later call.
cairo_font_face_t* font_face(Face face) {
    static cairo_font_face_t* faces[5] = {};
    cairo_font_face_t*& slot = faces[int(face)];
    if (!slot) {
        FT_Face ft = nullptr;
        if (FT_New_Face(freetype(), font_file(face), 0, &ft) != 0) {
            std::fprintf(stderr, "artwork: cannot open %s\n", font_file(face));
            std::exit(1);
        }
        slot = cairo_ft_font_face_create_for_ft_face(ft, FT_LOAD_DEFAULT);
    }
    return slot;
}

}  // namespace

void use_font(cairo_t* cr, Face face, double pixel_size) {
    cairo_set_font_face(cr, font_face(face));
    cairo_set_font_size(cr, pixel_size);
}

TextBox measure(cairo_t* cr, const std::string& utf8) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, utf8.c_str(), &e);
    // The ink box's corners relative to the pen origin, plus how far the pen moves.
    return {e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height, e.x_advance};
}

void text_centred(cairo_t* cr, const std::string& utf8, double cx, double cy) {
    const TextBox b = measure(cr, utf8);
    // Ink from x 1 to 21 and cx 50 put the pen at 39, so the ink spans 40 to 60.
    const double x = std::round(cx - (b.x0 + b.x1) / 2);
    const double y = std::round(cy - (b.y0 + b.y1) / 2);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
    // Clears the current point show_text leaves, so the next path does not begin joined to it.
    cairo_new_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    // Without a new sub-path, the arc would be joined by a line from any current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * std::numbers::pi);
}

// The dome is a radial gradient from a small circle up-left of the centre to the full circle; the
// slot is then drawn in a translated and rotated frame that save and restore undo. Radius 5 and
// slot_inset 1 give a slot from -4 to 4 along its length.
void screw(cairo_t* cr, double cx, double cy, double slot_deg, const ScrewLook& look) {
    const double r = look.radius;
    cairo_pattern_t* dome = cairo_pattern_create_radial(cx - look.light_offset, cy - look.light_offset,
                                                        look.light_radius, cx, cy, r);
    cairo_pattern_add_color_stop_rgb(dome, 0, look.light[0], look.light[1], look.light[2]);
    cairo_pattern_add_color_stop_rgb(dome, 1, look.shade[0], look.shade[1], look.shade[2]);
    circle(cr, cx, cy, r);
    cairo_set_source(cr, dome);
    cairo_fill(cr);
    cairo_pattern_destroy(dome);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, slot_deg * std::numbers::pi / 180);
    cairo_rectangle(cr, -r + look.slot_inset, -look.slot_half_width, 2 * r - 2 * look.slot_inset,
                    2 * look.slot_half_width);
    set_rgb(cr, look.slot[0], look.slot[1], look.slot[2]);
    cairo_fill(cr);
    cairo_restore(cr);
}
