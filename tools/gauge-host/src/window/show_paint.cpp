/*
 * Keeps an off-screen top-down 32-bit DIB the size of the gauge area and paints it. paint_area
 * clips a rectangle to the buffer, fills it from the composed scene blended over the window
 * background, records each gauge's picture version as shown, draws the overlay or layout on top,
 * and invalidates the rectangle so WM_PAINT copies it out. make_back_buffer must run before any
 * paint, because back_w_ and back_h_ bound every write.
 */
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "draw/png.h"
#include "support/errors.h"
#include "system/dib.h"
#include "system/file_access.h"
#include "window/show_overlay.h"
#include "window/show_window_class.h"

namespace gauge_host {

void show_window::make_back_buffer(int w, int h) {
    // When the size is unchanged and a DC exists, nothing is redone. A resize keeps the DC and
    // replaces only the bitmap.
    if (w == back_w_ && h == back_h_ && back_dc_) return;
    if (back_dc_) {
        // The original bitmap is put back first, because GDI cannot delete a bitmap still selected
        // into a DC.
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
    // After a failed resize, back_w_ and back_h_ are 0, so paint_area clips every rectangle to
    // nothing.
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
    // For example, a box spanning x -10..50 in a 40-wide buffer paints 0..40. A rectangle left
    // empty after clipping paints nothing.
    r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, back_w_), r.bottom = std::min<LONG>(r.bottom, back_h_);
    if (r.left >= r.right || r.top >= r.bottom) return;
    // The scene's pixels from the one compositor, as `render` draws them,
    // laid through the one blend over the window's own background, which
    // shows wherever the scene leaves it.
    panel_.draw(composed_, {r.left, r.top, r.right - r.left, r.bottom - r.top});
    const rgba under{GetRValue(window_background), GetGValue(window_background), GetBValue(window_background), 255};
    // Lets pending GDI work on the DIB finish before its bits are written directly.
    GdiFlush();
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* to = back_bits_ + std::size_t(y) * back_w_;
        for (int x = r.left; x < r.right; ++x) {
            rgba shown = under;
            // Pixels beyond the composed canvas stay the opaque background colour.
            if (x < composed_.width && y < composed_.height) {
                const rgba& q = composed_.at(x, y);
                blend(shown, q.r, q.g, q.b, q.a / 255.0f);
            }
            // Packed as 0x00RRGGBB, with blue in the low byte as the BGRA DIB expects.
            to[x] = std::uint32_t(shown.b) | std::uint32_t(shown.g) << 8 | std::uint32_t(shown.r) << 16;
        }
    }
    const auto& gauges = panel_.shown().gauges;
    shown_versions_.resize(gauges.size());
    // Recorded here so that run_frame repaints a gauge only after its version moves on.
    for (std::size_t i = 0; i < gauges.size(); ++i) shown_versions_[i] = panel_.picture_version(int(i));
    if (overlay_ || panel_.editing()) {
        // The overlay and layout draw through GDI, and clipping them to r keeps them off pixels
        // that this call did not just repaint.
        HRGN clip = CreateRectRgnIndirect(&r);
        SelectClipRgn(back_dc_, clip);
        if (overlay_) draw_overlay();
        if (panel_.editing()) draw_layout();
        SelectClipRgn(back_dc_, nullptr);
        DeleteObject(clip);
        GdiFlush();
    }
    // FALSE means no erase: WM_PAINT copies this rectangle straight from back_dc_.
    InvalidateRect(window_, &r, FALSE);
}

void show_window::draw_overlay() {
    SetBkMode(back_dc_, TRANSPARENT);
    // With NULL_BRUSH, Rectangle draws outlines only.
    HGDIOBJ old_brush = SelectObject(back_dc_, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_font = SelectObject(back_dc_, GetStockObject(DEFAULT_GUI_FONT));
    const auto measure = [&](const std::string& text) {
        RECT measured{0, 0, 0, 0};
        DrawTextA(back_dc_, text.c_str(), -1, &measured, DT_CALCRECT | DT_SINGLELINE);
        // The two extra pixels of width give each label a margin before place sees its size.
        return PIXPOINT{measured.right + 2, measured.bottom};
    };
    const auto marks = overlay_marks(panel_.shown(), panel_.placed(), {0, 0, back_w_, back_h_}, measure);
    for (const overlay_mark& m : marks) {
        HPEN pen = CreatePen(PS_SOLID, 1, m.group ? overlay_group : overlay_area);
        HGDIOBJ old_pen = SelectObject(back_dc_, pen);
        Rectangle(back_dc_, m.outline.x, m.outline.y, m.outline.x + m.outline.w, m.outline.y + m.outline.h);
        SelectObject(back_dc_, old_pen);
        DeleteObject(pen);
    }
    // All outlines are drawn before any label, so no outline crosses a label.
    for (const overlay_mark& m : marks) {
        if (!m.labelled) continue;
        SetTextColor(back_dc_, m.group ? overlay_group : overlay_area);
        RECT at{m.label_at.x, m.label_at.y, m.label_at.x + m.label_at.w, m.label_at.y + m.label_at.h};
        DrawTextA(back_dc_, m.label.c_str(), -1, &at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(back_dc_, old_font);
    SelectObject(back_dc_, old_brush);
}

void show_window::screenshot() {
    std::string name;
    for (int n = 1; n < 100000; ++n) {
        char buf[32];
        // %03d pads to three digits, as in show-001.png; from 1000 on, the number simply grows.
        std::snprintf(buf, sizeof buf, "show-%03d.png", n);
        if (!name_taken(buf)) {
            name = buf;
            break;
        }
    }
    // Said in the title for a moment, and in the trace: the key gives no
    // other sign.
    try {
        // A screen has a size of its own: it is saved at that size, as
        // `panel render --screen` draws it, however large the window is.
        write_png(panel_.shown().windows.empty() ? composed_ : panel_.picture_at(1), name);
        panel_.trace().line("saved " + name);
        note("saved " + name);
    } catch (const host_error& e) {
        panel_.trace().line(std::string("screenshot failed: ") + e.what());
        note(std::string("not saved: ") + e.what());
    }
}

}  // namespace gauge_host
