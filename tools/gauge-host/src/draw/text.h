// Text through GDI, in the element's own font: the glyphs are drawn white
// on black into a DIB section and read back as coverage, so that the fore
// colour can be laid over whatever the elements below have drawn.
#pragma once

#include <windows.h>

#include <string>
#include <unordered_map>

#include "draw/canvas.h"
#include "gauges.h"

namespace gauge_host {

// The face asked for when the element's own is not installed and is not
// one of the faces with a metric twin (Times New Roman: Liberation Serif,
// Courier New: Liberation Mono, Arial: Liberation Sans).
inline constexpr const char* fallback_font_face = "Liberation Serif";

bool font_face_installed(const char* face, UINT32 charset);

// The face GDI actually uses for the element: its own when installed,
// else its metric twin when that is, else fallback_font_face when that
// is, else GDI's choice.
std::string resolved_font_face(const ELEMENT_STRING& e);

// The logical-font height the host asks GDI for, in output pixels at
// scale: always the height of the characters themselves (the em, which
// Windows reads from a negative height). A given font_size is that height
// in gauge pixels. With font_size 0 it is three quarters of box_height,
// rounded down to whole output pixels: a face's whole cell, ascent and
// descent, is about 1.1 to 1.2 em, so a line stays within its box with
// room, and a digit, half an em wide in the usual faces, takes 3/8 of the
// box's height: five digits in an 18-pixel box run about 34 pixels.
int logical_font_height(const ELEMENT_STRING& e, int scale);

// text in e's font at scale, broken into lines ('\n') that fit the box's
// width: after '=', '!' and ',' and at spaces where it can, inside a
// piece only where the piece alone is wider than the box. For labels the
// host writes itself, such as a placeholder's panel.cfg line.
std::string wrap_text(const ELEMENT_STRING& e, const std::string& text, int scale);

// One string element's text renderer at one scale, keeping its GDI
// objects and the coverage of the texts it drew last: a readout moves
// among a few hundred texts at most, and GDI costs far more than a lookup.
class text_renderer {
public:
    text_renderer() = default;
    ~text_renderer();
    text_renderer(const text_renderer&) = delete;
    text_renderer& operator=(const text_renderer&) = delete;

    const coverage_mask& render(const ELEMENT_STRING& e, const std::string& text, int scale);

private:
    void release();
    HDC dc_ = nullptr;
    HBITMAP dib_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_font_ = nullptr;
    void* bits_ = nullptr;
    int scale_ = 0;
    int width_ = 0, height_ = 0;
    std::unordered_map<std::string, coverage_mask> masks_;
    static constexpr std::size_t max_masks = 1024;
};

}  // namespace gauge_host
