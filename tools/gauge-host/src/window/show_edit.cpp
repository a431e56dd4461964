/*
 * Handles the show window's edit mode: choosing a gauge, nudging it with the keys, dragging gauge
 * boxes and panel windows to move or size them, undo and redo, saving and rereading the panel
 * file, drawing the layout over the picture and asking before a close with changes unsaved. A drag
 * takes three steps sharing drag_ and its start fields: edit_press records what was grabbed and
 * where, edit_pointer previews each new position through the panel, and edit_release commits the
 * last one as a single change. Gauge drags work in panel file units, window drags in fractions of
 * the screen.
 */
#include <windows.h>

#include <algorithm>
#include <cmath>

#include "edit/panel_document.h"
#include "scene/compose.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"
#include "window/show_window_class.h"

namespace gauge_host {

// Turns a distance in output pixels into the selected gauge's window units, or the placement's
// factor when that gauge has none listed; with nothing selected, gauge 0's units are used.
// Example: 30 pixels at a unit of 1.5 gives 20.
int show_window::window_units(long output, bool across) const {
    // The selected gauge's window: on a screen each window has its own
    // scale.
    const placement& p = panel_.placed();
    const std::size_t g = std::size_t(std::max(0, selected_));
    const double unit = g < p.units_x.size() ? (across ? p.units_x[g] : p.units_y[g]) : p.factor;
    return int(std::lround(output / unit));
}

// Only a panel document's gauges can be edited, and the mode does not switch while a mouse button
// is down. Leaving edit mode ends any drag and forgets the hovered gauge.
void show_window::switch_editing() {
    if (!panel_.document()) {
        panel_.trace().line("edit: only a panel.cfg's gauges can be placed");
        return;
    }
    if (buttons_down_) return;
    hide_tooltip();
    panel_.set_editing(!panel_.editing());
    if (!panel_.editing()) {
        drag_ = drag_kind::none;
        edit_hover_ = -1;
    }
    if (tokens_) tokens_->refresh();
    show_title();
    compose();
}

// -1 selects nothing; the trace names only a gauge that has a line in the file.
void show_window::select(int gauge) {
    selected_ = gauge;
    if (const auto line = panel_.line_of(gauge))
        panel_.trace().line("select gauge " + std::to_string(gauge + 1) + " " +
                            panel_.document()->gauge_name(*line));
    compose();
}

// Moves the selected gauge's line box by dx, dy file units; without a selected gauge that has a
// line it does nothing.
void show_window::nudge(int dx, int dy) {
    const auto line = panel_.line_of(selected_);
    if (!line) return;
    line_box b = panel_.document()->box(*line);
    b.x += dx, b.y += dy;
    panel_.move_gauge(selected_, b);
    show_title();
    compose();
}

// A failed save keeps the changes in memory and puts the reason in the title; when the file also
// changed on disk, the title points to R, which reads it again.
void show_window::save_panel() {
    edit_problem_.clear();
    try {
        panel_.save();
    } catch (const host_error& e) {
        edit_problem_ = std::string("not saved: ") + e.what();
        if (panel_.document()->changed_on_disk()) edit_problem_ += "; R reads it again, dropping the changes";
    }
    show_title();
}

// The file is read again only when it changed on disk. A false result means its gauge lines
// changed there and it was not read again. Warnings go to the trace, and any drag ends.
void show_window::reload_panel() {
    panel_document* d = panel_.document();
    if (!d) return;
    if (!d->changed_on_disk()) {
        panel_.trace().line("reload " + d->path() + ": as read, nothing to read again");
        return;
    }
    std::vector<std::string> warnings;
    edit_problem_.clear();
    try {
        if (!panel_.reload_document(warnings))
            edit_problem_ = "not read again: its gauge lines changed on disk; open it anew to see them";
    } catch (const host_error& e) {
        edit_problem_ = std::string("not read again: ") + e.what();
    }
    for (const auto& w : warnings) panel_.trace().line("warning: " + w);
    drag_ = drag_kind::none;
    show_title();
    compose();
}

void show_window::edit_action(const show_key& k) {
    switch (k.action) {
    case show_action::edit: switch_editing(); break;
    case show_action::select: {
        const int n = int(panel_.shown().gauges.size());
        if (!n || !panel_.editing()) break;
        // In drawing order, round and round.
        const int step = shift_held() ? -1 : 1;
        // Example with 3 gauges: from nothing, 0, or 2 with shift; from 0 with shift, (0 - 1 + 3)
        // % 3 = 2.
        select(selected_ < 0 ? (step > 0 ? 0 : n - 1) : (selected_ + step + n) % n);
        break;
    }
    case show_action::nudge: {
        // Arrow keys move one unit, ten with shift, never while a drag is under way.
        if (!panel_.editing() || drag_ != drag_kind::none) break;
        const int by = shift_held() ? 10 : 1;
        nudge(k.virtual_key == VK_LEFT ? -by : k.virtual_key == VK_RIGHT ? by : 0,
              k.virtual_key == VK_UP ? -by : k.virtual_key == VK_DOWN ? by : 0);
        break;
    }
    case show_action::undo:
    case show_action::redo:
        // Not during a drag; title and picture change only when there was something to undo or
        // redo.
        if (drag_ != drag_kind::none) break;
        if (k.action == show_action::undo ? panel_.undo() : panel_.redo()) {
            show_title();
            compose();
        }
        break;
    case show_action::save: save_panel(); break;
    case show_action::reload: reload_panel(); break;
    default: break;
    }
}

// A gauge whose box has its bottom-right corner_px square under the point; boxes without width or
// height never count. The selected gauge is tried before the one on top, so its corner can be
// grabbed where another gauge overlaps it.
int show_window::corner_at(POINT p) const {
    const auto& boxes = panel_.placed().boxes;
    // The selected gauge's corner first: it is the one drawn.
    auto holds = [&](int i) {
        const PIXBOX& b = boxes[std::size_t(i)];
        return b.w > 0 && b.h > 0 && p.x >= b.x + b.w - corner_px && p.x < b.x + b.w &&
               p.y >= b.y + b.h - corner_px && p.y < b.y + b.h;
    };
    if (selected_ >= 0 && std::size_t(selected_) < boxes.size() && holds(selected_)) return selected_;
    const scene_hit hit = locate(panel_.shown(), panel_.placed(), output_point(p));
    return hit.gauge >= 0 && holds(hit.gauge) ? hit.gauge : -1;
}

// Only windows with a line in the file are grabbed. corner is true in the corner_px square at the
// bottom right; band is the window_band_px strip along each edge. A point inside the window away
// from both gives -1.
int show_window::window_grip_at(POINT p, bool& corner) const {
    const int w = window_at(panel_.shown(), panel_.placed(), output_point(p));
    if (w < 0 || !panel_.window_line_of(w)) return -1;
    const PIXBOX& r = panel_.placed().windows[std::size_t(w)];
    corner = p.x >= r.x + r.w - corner_px && p.y >= r.y + r.h - corner_px;
    const bool band = p.x < r.x + window_band_px || p.y < r.y + window_band_px || p.x >= r.x + r.w - window_band_px ||
                      p.y >= r.y + r.h - window_band_px;
    return corner || band ? w : -1;
}

// Position and size as fractions of the scene, each side taken as at least 1 so an empty scene
// never divides by 0. Example: x 200 in a scene 800 wide gives 0.25.
window_layout show_window::window_layout_now(int shown_window) const {
    const scene& s = panel_.shown();
    const scene_window& w = s.windows[std::size_t(shown_window)];
    const double sw = std::max(1, s.width), sh = std::max(1, s.height);
    return {screen_fractions{w.x / sw, w.y / sh}, screen_fractions{w.w / sw, w.h / sh}};
}

// Window grips win over gauges. A moved window keeps no size in its layout, so only a sized one
// writes one. A press on nothing clears the selection; a press on a gauge without a line selects
// it but starts no drag.
void show_window::edit_press(POINT p) {
    bool window_corner = false;
    if (const int w = window_grip_at(p, window_corner); w >= 0) {
        // A window's edge moves it and its corner sizes it: what the file
        // then says is where it stands and, sized, how large it is.
        drag_ = window_corner ? drag_kind::size_window : drag_kind::move_window;
        drag_window_ = w;
        drag_from_ = p;
        const window_layout at = window_layout_now(w);
        drag_layout_start_ = drag_layout_now_ = {at.pos, window_corner ? at.size : std::optional<screen_fractions>()};
        return;
    }
    const int corner = corner_at(p);
    const int gauge = corner >= 0 ? corner : locate(panel_.shown(), panel_.placed(), output_point(p)).gauge;
    if (gauge < 0) {
        if (selected_ >= 0) select(-1);
        return;
    }
    if (gauge != selected_) select(gauge);
    const auto line = panel_.line_of(gauge);
    if (!line) return;
    drag_ = corner >= 0 ? drag_kind::size : drag_kind::move;
    drag_from_ = p;
    drag_start_ = drag_now_ = panel_.document()->box(*line);
    // The size drawn, which a size drag starts from.
    drag_box_ = panel_.shown().gauges[std::size_t(gauge)].box;
}

void show_window::edit_pointer(POINT p) {
    // Pointer movement becomes fractions of the placed width and height. Sizes stay at least 0.01
    // and shift keeps the starting aspect. Example: starting 0.2 by 0.1, a width dragged to 0.3
    // gives a height of 0.15. Only a changed layout is previewed and recomposed.
    if (drag_ == drag_kind::move_window || drag_ == drag_kind::size_window) {
        const placement& at = panel_.placed();
        const double dx = double(p.x - drag_from_.x) / std::max(1, at.width);
        const double dy = double(p.y - drag_from_.y) / std::max(1, at.height);
        window_layout l = drag_layout_start_;
        if (drag_ == drag_kind::move_window) {
            l.pos = screen_fractions{l.pos->x + dx, l.pos->y + dy};
        } else {
            double w = std::max(0.01, l.size->x + dx), h = std::max(0.01, l.size->y + dy);
            if (shift_held()) h = std::max(0.01, w * l.size->y / std::max(1e-9, l.size->x));
            l.size = screen_fractions{w, h};
        }
        if (!(l == drag_layout_now_)) {
            drag_layout_now_ = l;
            panel_.preview_window(drag_window_, l);
            compose();
        }
        return;
    }
    if (drag_ != drag_kind::none) {
        // Sizes stay at least 1; shift keeps the drawn aspect. Example: a 100 by 50 box dragged to
        // width 120 gets height 60.
        const int dx = window_units(p.x - drag_from_.x, true), dy = window_units(p.y - drag_from_.y, false);
        line_box b = drag_start_;
        if (drag_ == drag_kind::move) {
            b.x += dx, b.y += dy;
        } else {
            // From the size drawn, which the line may leave to the gauge.
            const int w = std::max(1, drag_box_.w + dx);
            int h = std::max(1, drag_box_.h + dy);
            if (shift_held()) h = std::max(1, int(std::lround(double(w) * drag_box_.h / std::max(1, drag_box_.w))));
            b.width = w, b.height = h;
        }
        if (!(b == drag_now_)) {
            drag_now_ = b;
            panel_.preview_gauge(selected_, b);
            compose();
        }
        return;
    }
    // With no drag, the cursor shows what a press would do: size for a corner, move for a window
    // edge or a gauge. A change of hovered gauge hides the tooltip and restarts the hover timer.
    bool window_corner = false;
    const int grip = in_area(p) ? window_grip_at(p, window_corner) : -1;
    const int corner = in_area(p) ? corner_at(p) : -1;
    const int hover = in_area(p) ? locate(panel_.shown(), panel_.placed(), output_point(p)).gauge : -1;
    edit_cursor_ = grip >= 0 ? (window_corner ? IDC_SIZENWSE : IDC_SIZEALL)
                   : corner >= 0 ? IDC_SIZENWSE
                   : hover >= 0 ? IDC_SIZEALL
                                : IDC_ARROW;
    SetCursor(LoadCursor(nullptr, edit_cursor_));
    if (hover != edit_hover_) {
        edit_hover_ = hover;
        hide_tooltip();
        if (hover >= 0) SetTimer(window_, hover_timer, hover_ms, nullptr);
    }
}

// The last point is applied before the drag ends. A false result from place_window or move_gauge
// means nothing changed, and the preview is taken back.
void show_window::edit_release(POINT p) {
    if (drag_ == drag_kind::none) return;
    edit_pointer(p);
    if (drag_ == drag_kind::move_window || drag_ == drag_kind::size_window) {
        drag_ = drag_kind::none;
        // One change for the whole drag; the file keeps what it has of the
        // rest (a moved window keeps its window_size line, or none).
        if (!panel_.place_window(drag_window_, drag_layout_now_)) panel_.end_window_preview(drag_window_);
        show_title();
        compose();
        return;
    }
    drag_ = drag_kind::none;
    // One change for the whole drag, where it changed anything.
    if (!panel_.move_gauge(selected_, drag_now_)) panel_.end_preview(selected_);
    show_title();
    compose();
}

// Draws on the back buffer each open window's band and section name, then each shown gauge's box
// and its file key, the selected one thicker with a filled corner. The buffer's clip is saved, put
// back before each item and at the end (none when it had none), and font and brush are restored
// before returning.
void show_window::draw_layout() {
    SetBkMode(back_dc_, OPAQUE);
    SetBkColor(back_dc_, RGB(0, 0, 0));
    HGDIOBJ old_brush = SelectObject(back_dc_, GetStockObject(NULL_BRUSH));
    HGDIOBJ old_font = SelectObject(back_dc_, GetStockObject(DEFAULT_GUI_FONT));
    // On a screen, what belongs to a window is drawn only where that
    // window is seen: inside it, under no open window above it.
    const scene& shown = panel_.shown();
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool clipped = GetClipRgn(back_dc_, saved) == 1;
    // Resets to the saved clip, then narrows it to the window's box minus every shown window later
    // in the list, which lies above it; a gauge in no window keeps only the saved clip.
    const auto only_where_seen = [&](int window) {
        SelectClipRgn(back_dc_, clipped ? saved : nullptr);
        if (window < 0 || std::size_t(window) >= shown.windows.size()) return;
        const auto& all = panel_.placed().windows;
        const PIXBOX& r = all[std::size_t(window)];
        HRGN seen = CreateRectRgn(r.x, r.y, r.x + r.w, r.y + r.h);
        for (std::size_t above = std::size_t(window) + 1; above < shown.windows.size(); ++above) {
            if (!shown.windows[above].shown) continue;
            const PIXBOX& a = all[above];
            HRGN over = CreateRectRgn(a.x, a.y, a.x + a.w, a.y + a.h);
            CombineRgn(seen, seen, over, RGN_DIFF);
            DeleteObject(over);
        }
        ExtSelectClipRgn(back_dc_, seen, RGN_AND);
        DeleteObject(seen);
    };
    // Each open window's edge band, which moves it, and its section's name.
    for (std::size_t w = 0; w < shown.windows.size(); ++w) {
        if (!shown.windows[w].shown || !panel_.window_line_of(int(w))) continue;
        only_where_seen(int(w));
        const PIXBOX& r = panel_.placed().windows[w];
        HPEN pen = CreatePen(PS_SOLID, window_band_px, layout_window);
        HGDIOBJ old_pen = SelectObject(back_dc_, pen);
        // Drawn half the pen width in from the edges, so the band lies within the window's box
        // where window_grip_at finds it.
        const int half = window_band_px / 2;
        Rectangle(back_dc_, r.x + half, r.y + half, r.x + r.w - half + 1, r.y + r.h - half + 1);
        SelectObject(back_dc_, old_pen);
        DeleteObject(pen);
        SetTextColor(back_dc_, layout_window);
        RECT at{r.x + window_band_px + 2, r.y + window_band_px + 2, r.x + r.w, r.y + r.h};
        const std::string name = printable(shown.windows[w].name, 40);
        DrawTextW(back_dc_, widen(name).c_str(), -1, &at, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    const panel_document* d = panel_.document();
    const auto& boxes = panel_.placed().boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!gauge_shown(shown, int(i))) continue;
        only_where_seen(shown.gauges[i].window);
        const PIXBOX& b = boxes[i];
        const bool chosen = int(i) == selected_;
        const COLORREF colour = chosen ? layout_selected : layout_box;
        HPEN pen = CreatePen(PS_SOLID, chosen ? 2 : 1, colour);
        HGDIOBJ old_pen = SelectObject(back_dc_, pen);
        Rectangle(back_dc_, b.x, b.y, b.x + std::max(1, int(b.w)), b.y + std::max(1, int(b.h)));
        SelectObject(back_dc_, old_pen);
        DeleteObject(pen);
        if (chosen) {
            // The square corner_at grabs for sizing.
            RECT corner{b.x + b.w - corner_px, b.y + b.h - corner_px, b.x + b.w, b.y + b.h};
            HBRUSH fill = CreateSolidBrush(colour);
            FillRect(back_dc_, &corner, fill);
            DeleteObject(fill);
        }
        const auto line = panel_.line_of(int(i));
        if (!d || !line) continue;
        const std::string key = printable(d->cfg().windows[line->window].gauges[line->gauge].key, 40);
        SetTextColor(back_dc_, colour);
        RECT at{b.x + 2, b.y + 2, b.x + std::max(2, int(b.w)) - 2, b.y + std::max(2, int(b.h)) - 2};
        DrawTextW(back_dc_, widen(key).c_str(), -1, &at, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectClipRgn(back_dc_, clipped ? saved : nullptr);
    DeleteObject(saved);
    SelectObject(back_dc_, old_font);
    SelectObject(back_dc_, old_brush);
}

// Yes saves and closes only when nothing unsaved is left, so a failed save keeps the window with
// its reason in the title. No closes and is traced. Cancel or any other answer keeps editing.
bool show_window::may_close() {
    const panel_document* d = panel_.document();
    if (!d || !d->unsaved()) return true;
    const std::string text = printable(d->path()) +
                             " has changes not saved.\n\n"
                             "Yes: save them, then close\n"
                             "No: close, leaving the file as it is\n"
                             "Cancel: go on editing";
    switch (MessageBoxW(window_, widen(text).c_str(), widen(options_.title).c_str(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        save_panel();
        // A save that did not happen keeps the window, saying why.
        return !d->unsaved();
    case IDNO: panel_.trace().line("close: changes not saved"); return true;
    default: return false;
    }
}

}  // namespace gauge_host
