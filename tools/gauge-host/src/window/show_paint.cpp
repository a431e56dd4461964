#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "draw/png.h"
#include "support/dib.h"
#include "support/errors.h"
#include "support/file_access.h"
#include "window/show_window_class.h"

namespace gauge_host {

void show_window::make_back_buffer(int w, int h) {
    if (w == back_w_ && h == back_h_ && back_dc_) return;
    if (back_dc_) {
        if (old_bitmap_) SelectObject(back_dc_, old_bitmap_);
        if (back_bitmap_) DeleteObject(back_bitmap_);
        // Released and forgotten together: should the new one fail, no
        // later paint finds the old pointer or size.
        back_bitmap_ = nullptr, back_bits_ = nullptr, old_bitmap_ = nullptr;
        back_w_ = back_h_ = 0;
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
    // The scene's pixels from the one compositor, as `render` draws them;
    // the window's own background wherever the scene leaves it showing.
    panel_.draw(composed_, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    const std::uint32_t under = (window_background & 0xFF) << 16 | (window_background & 0xFF00) |
                                (window_background >> 16 & 0xFF);
    GdiFlush();
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* to = back_bits_ + std::size_t(y) * back_w_;
        for (int x = r.left; x < r.right; ++x) {
            if (x >= composed_.width || y >= composed_.height) {
                to[x] = under;
                continue;
            }
            const rgba& q = composed_.at(x, y);
            if (q.a == 255) {
                to[x] = std::uint32_t(q.b) | std::uint32_t(q.g) << 8 | std::uint32_t(q.r) << 16;
            } else if (q.a == 0) {
                to[x] = under;
            } else {
                const unsigned a = q.a, na = 255 - a;
                const unsigned rr = (q.r * a + (under >> 16 & 0xFF) * na + 127) / 255;
                const unsigned gg = (q.g * a + (under >> 8 & 0xFF) * na + 127) / 255;
                const unsigned bb = (q.b * a + (under & 0xFF) * na + 127) / 255;
                to[x] = bb | gg << 8 | rr << 16;
            }
        }
    }
    const auto& gauges = panel_.shown().gauges;
    shown_versions_.resize(gauges.size());
    for (std::size_t i = 0; i < gauges.size(); ++i) shown_versions_[i] = panel_.picture_version(int(i));
    if (overlay_ || panel_.editing()) {
        HRGN clip = CreateRectRgnIndirect(&r);
        SelectClipRgn(back_dc_, clip);
        if (overlay_) draw_overlay();
        if (panel_.editing()) draw_layout();
        SelectClipRgn(back_dc_, nullptr);
        DeleteObject(clip);
        GdiFlush();
    }
    InvalidateRect(window_, &r, FALSE);
}

void show_window::draw_overlay() {
    SetBkMode(back_dc_, TRANSPARENT);
    HGDIOBJ old_brush = SelectObject(back_dc_, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_font = SelectObject(back_dc_, GetStockObject(DEFAULT_GUI_FONT));
    struct label {
        RECT at;
        std::string text;
        COLORREF colour;
    };
    std::vector<label> labels;
    const auto overlaps = [&](const RECT& r) {
        for (const label& l : labels)
            if (r.left < l.at.right && l.at.left < r.right && r.top < l.at.bottom && l.at.top < r.bottom) return true;
        return false;
    };
    const auto& gauges = panel_.shown().gauges;
    for (std::size_t gauge = 0; gauge < gauges.size(); ++gauge) {
        const scene_gauge& g = gauges[gauge];
        if (!g.host || !gauge_shown(panel_.shown(), int(gauge))) continue;
        const PIXBOX p = panel_.placed().boxes[gauge];
        const PIXPOINT size = g.host->gauge_size();
        const auto list = g.host->mouse_list();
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
            // The label where it overlaps no other and stays in the
            // window: inside the area's top-left corner, else its
            // bottom-left, else just below or above it, else further down.
            const std::string text = std::to_string(i + 1) + " " + cursor_name(r.cursor);
            RECT measured{0, 0, 0, 0};
            DrawTextA(back_dc_, text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
            const int w = measured.right + 2, h = measured.bottom;
            const auto at = [&](int x, int y) {
                x = std::clamp(x, 0, std::max(0, back_w_ - w));
                y = std::clamp(y, 0, std::max(0, back_h_ - h));
                return RECT{x, y, x + w, y + h};
            };
            const RECT tries[] = {at(x0 + 2, y0 + 1), at(x0 + 2, y1 - h - 1), at(x0 + 2, y1 + 1),
                                  at(x0 + 2, y0 - h - 1), at(x1 - w - 2, y0 + 1)};
            RECT chosen = tries[0];
            bool placed = false;
            for (const RECT& t : tries)
                if (!overlaps(t)) {
                    chosen = t, placed = true;
                    break;
                }
            for (int step = 1; !placed && step < 64; ++step) {
                chosen = at(x0 + 2, y0 + 1 + step * h);
                placed = !overlaps(chosen);
            }
            labels.push_back({chosen, text, colour});
        }
    }
    for (label& l : labels) {
        SetTextColor(back_dc_, l.colour);
        DrawTextA(back_dc_, l.text.c_str(), -1, &l.at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(back_dc_, old_font);
    SelectObject(back_dc_, old_brush);
}

void show_window::screenshot() {
    std::string name;
    for (int n = 1; n < 100000; ++n) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "show-%03d.png", n);
        if (GetFileAttributesW(full_path(buf).c_str()) == INVALID_FILE_ATTRIBUTES) {
            name = buf;
            break;
        }
    }
    try {
        // A screen has a size of its own: it is saved at that size, as
        // `panel render --screen` draws it, however large the window is.
        if (!panel_.shown().windows.empty())
            write_png(panel_.picture_at(1), name);
        else
            write_png(composed_, name);
        panel_.trace().line("screenshot " + name);
    } catch (const host_error& e) {
        panel_.trace().line(std::string("screenshot failed: ") + e.what());
    }
}

}  // namespace gauge_host
