#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dib.h"
#include "errors.h"
#include "png.h"
#include "show_window_class.h"

namespace gauge_host {

void show_window::make_back_buffer(int w, int h) {
    if (w == back_w_ && h == back_h_ && back_dc_) return;
    if (back_dc_) {
        SelectObject(back_dc_, old_bitmap_);
        DeleteObject(back_bitmap_);
    } else {
        HDC screen = GetDC(window_);
        back_dc_ = CreateCompatibleDC(screen);
        ReleaseDC(window_, screen);
    }
    const BITMAPINFO info = top_down_bgra(w, h);
    void* bits = nullptr;
    back_bitmap_ = CreateDIBSection(back_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!back_bitmap_) throw host_error("cannot make a " + std::to_string(w) + " x " + std::to_string(h) +
                                        " picture for the window: " + windows_error_text());
    back_bits_ = static_cast<std::uint32_t*>(bits);
    old_bitmap_ = SelectObject(back_dc_, back_bitmap_);
    back_w_ = w, back_h_ = h;
}

void show_window::compose(const std::vector<RECT>& areas) {
    for (const RECT& r : areas) paint_area(r);
    panel_.trace().line("draw frame " + std::to_string(panel_.frames()));
}

void show_window::paint_area(RECT r) {
    r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, back_w_), r.bottom = std::min<LONG>(r.bottom, back_h_);
    if (r.left >= r.right || r.top >= r.bottom) return;
    GdiFlush();
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(back_dc_, clip);
    const scene& s = panel_.shown();
    const COLORREF bg = s.background || s.background_color ? COLORREF(s.background_color & 0xFFFFFF)
                                                            : window_background;
    HBRUSH brush = CreateSolidBrush(bg);
    FillRect(back_dc_, &r, brush);
    DeleteObject(brush);
    if (s.background) {
        // The panel's own background bitmap, stretched over the scene.
        const image& img = *s.background;
        std::vector<std::uint32_t> px(img.pixels.size());
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = std::uint32_t(img.pixels[i].b) | std::uint32_t(img.pixels[i].g) << 8 |
                    std::uint32_t(img.pixels[i].r) << 16;
        const BITMAPINFO info = top_down_bgra(img.width, img.height);
        SetStretchBltMode(back_dc_, HALFTONE);
        StretchDIBits(back_dc_, 0, 0, int(std::lround(s.width * factor_)), int(std::lround(s.height * factor_)),
                      0, 0, img.width, img.height, px.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    composed_.resize(s.gauges.size());
    for (std::size_t i = 0; i < s.gauges.size(); ++i) {
        const placed p = placement(int(i));
        if (p.x >= r.right || p.y >= r.bottom || p.x + p.w <= r.left || p.y + p.h <= r.top) continue;
        GdiFlush();
        draw_gauge(int(i), r);
        composed_[i] = panel_.picture_version(int(i));
    }
    if (overlay_)
        for (std::size_t i = 0; i < s.gauges.size(); ++i) draw_overlay(int(i));
    SelectClipRgn(back_dc_, nullptr);
    DeleteObject(clip);
    GdiFlush();
    InvalidateRect(window_, &r, FALSE);
}

// Drawn at the whole scale that covers the box, then fitted to it.
int show_window::picture_scale(int gauge) const {
    const scene_gauge& g = panel_.shown().gauges[std::size_t(gauge)];
    if (!g.host) return 1;
    const PIXPOINT size = g.host->gauge_size();
    const placed p = placement(gauge);
    return std::clamp(int(std::ceil(std::max(double(p.w) / size.x, double(p.h) / size.y) - 1e-9)), 1, 16);
}

void show_window::draw_gauge(int gauge, const RECT& clip) {
    const scene& s = panel_.shown();
    const scene_gauge& g = s.gauges[std::size_t(gauge)];
    const placed p = placement(gauge);
    if (!g.host) {
        // Where a gauge could not be loaded: a dark box with the reason.
        RECT r{p.x, p.y, p.x + p.w, p.y + p.h};
        HBRUSH brush = CreateSolidBrush(RGB(90, 20, 20));
        FillRect(back_dc_, &r, brush);
        DeleteObject(brush);
        SetBkMode(back_dc_, TRANSPARENT);
        SetTextColor(back_dc_, RGB(255, 220, 220));
        const std::string why = g.label + ": " + g.missing;
        DrawTextA(back_dc_, why.c_str(), -1, &r, DT_WORDBREAK | DT_CENTER | DT_VCENTER);
        return;
    }
    const canvas* c = panel_.picture(gauge, picture_scale(gauge));
    if (!c) return;
    // The gauge over what lies below it, where it draws nothing or draws
    // only in part.
    auto over = [](const rgba& q, std::uint32_t under) -> std::uint32_t {  // 0x00RRGGBB
        if (q.a == 255) return std::uint32_t(q.b) | std::uint32_t(q.g) << 8 | std::uint32_t(q.r) << 16;
        if (q.a == 0) return under;
        const unsigned a = q.a, na = 255 - a;
        const unsigned r = (q.r * a + (under >> 16 & 0xFF) * na + 127) / 255;
        const unsigned gg = (q.g * a + (under >> 8 & 0xFF) * na + 127) / 255;
        const unsigned b = (q.b * a + (under & 0xFF) * na + 127) / 255;
        return b | gg << 8 | r << 16;
    };
    if (c->width == p.w && c->height == p.h) {
        // One window pixel a picture pixel: straight into the window's picture.
        const int x0 = std::max<int>(p.x, clip.left), x1 = std::min<int>(p.x + p.w, clip.right);
        const int y0 = std::max<int>(p.y, clip.top), y1 = std::min<int>(p.y + p.h, clip.bottom);
        for (int y = y0; y < y1; ++y) {
            const rgba* from = &c->at(x0 - p.x, y - p.y);
            std::uint32_t* to = back_bits_ + std::size_t(y) * back_w_ + x0;
            for (int x = x0; x < x1; ++x, ++from, ++to) *to = over(*from, *to);
        }
        return;
    }
    const std::uint32_t under = (window_background & 0xFF) << 16 | (window_background & 0xFF00) |
                                (window_background >> 16 & 0xFF);
    std::vector<std::uint32_t> px(std::size_t(c->width) * c->height);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = over(c->pixels[i], under);
    const BITMAPINFO info = top_down_bgra(c->width, c->height);
    SetStretchBltMode(back_dc_, HALFTONE);
    SetBrushOrgEx(back_dc_, 0, 0, nullptr);
    StretchDIBits(back_dc_, p.x, p.y, p.w, p.h, 0, 0, c->width, c->height, px.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

void show_window::draw_overlay(int gauge) {
    const scene_gauge& g = panel_.shown().gauges[std::size_t(gauge)];
    if (!g.host) return;
    const placed p = placement(gauge);
    const PIXPOINT size = g.host->gauge_size();
    const auto list = g.host->mouse_list();
    SetBkMode(back_dc_, TRANSPARENT);
    HGDIOBJ old_brush = SelectObject(back_dc_, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_font = SelectObject(back_dc_, GetStockObject(DEFAULT_GUI_FONT));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MOUSERECT& r = list[i];
        if (r.rect_type != MOUSE_RECT_CHILD && r.rect_type != MOUSE_RECT_PARENT) continue;
        PIXBOX b = r.relative_box;
        if (b.x == 0 && b.y == 0 && b.w == 0 && b.h == 0) b = {0, 0, size.x, size.y};
        const int x0 = p.x + int(std::lround(double(b.x) * p.w / size.x));
        const int y0 = p.y + int(std::lround(double(b.y) * p.h / size.y));
        const int x1 = p.x + int(std::lround(double(b.x + b.w) * p.w / size.x));
        const int y1 = p.y + int(std::lround(double(b.y + b.h) * p.h / size.y));
        const COLORREF colour = r.rect_type == MOUSE_RECT_CHILD ? overlay_area : overlay_group;
        HPEN pen = CreatePen(PS_SOLID, 1, colour);
        HGDIOBJ old_pen = SelectObject(back_dc_, pen);
        Rectangle(back_dc_, x0, y0, x1, y1);
        SelectObject(back_dc_, old_pen);
        DeleteObject(pen);
        const std::string label = std::to_string(i + 1) + " " + cursor_name(r.cursor);
        SetTextColor(back_dc_, colour);
        RECT text{x0 + 2, y0 + 1, std::max(x1, x0 + 120), y1};
        DrawTextA(back_dc_, label.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(back_dc_, old_font);
    SelectObject(back_dc_, old_brush);
}

void show_window::screenshot() {
    std::string name;
    for (int n = 1; n < 100000; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "show-%03d.png", n);
        if (GetFileAttributesA(buf) == INVALID_FILE_ATTRIBUTES) {
            name = buf;
            break;
        }
    }
    GdiFlush();
    canvas c(back_w_, back_h_, 1);
    for (std::size_t i = 0; i < c.pixels.size(); ++i) {
        const std::uint32_t b = back_bits_[i];
        c.pixels[i] = {std::uint8_t(b >> 16), std::uint8_t(b >> 8), std::uint8_t(b), 255};
    }
    try {
        write_png(c, name);
        panel_.trace().line("screenshot " + name);
    } catch (const host_error& e) {
        panel_.trace().line(std::string("screenshot failed: ") + e.what());
    }
}

}  // namespace gauge_host
