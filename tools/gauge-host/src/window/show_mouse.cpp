/*
 * Handles the pointer over the gauge area: cursor choice and its trace, hover tooltips, button
 * press and release with capture, and timed repeats while a button is held. While editing, moves,
 * presses and releases go to the edit_ handlers instead of the panel. Window points pass through
 * output_point before the panel sees them. The methods share pointer_, buttons_down_ with
 * held_button_, the cached cursor triple, and the tooltip's shown flag and text.
 */
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "support/display.h"
#include "system/file_access.h"
#include "window/show_cursors.h"
#include "window/show_window_class.h"

namespace gauge_host {

void show_window::pointer_moved(POINT p) {
    // moved is worked out before pointer_ is overwritten, so a repeat call with the same point
    // does not restart the hover timer.
    const bool moved = p.x != pointer_.x || p.y != pointer_.y;
    pointer_ = p;
    // TME_LEAVE fires only once, so it is asked for again after WM_MOUSELEAVE clears
    // tracking_leave_.
    if (!tracking_leave_) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, window_, 0};
        tracking_leave_ = TrackMouseEvent(&t);
    }
    if (panel_.editing()) {
        edit_pointer(p);
        return;
    }
    live_panel::pointer at;
    if (in_area(p)) at = panel_.at(output_point(p));
    const UINT32 cursor = at.gauge >= 0 ? at.cursor : CURSOR_NORMAL;
    // The cursor is set and traced only when the cursor, gauge or area changes, so moves within
    // one area write no trace lines.
    if (!cursor_known_ || cursor != cursor_ || at.gauge != cursor_gauge_ || at.area != cursor_area_) {
        cursor_known_ = true;
        cursor_ = cursor, cursor_gauge_ = at.gauge, cursor_area_ = at.area;
        std::string line = std::string("cursor ") + cursor_name(cursor == CURSOR_NONE ? CURSOR_NORMAL : cursor);
        if (at.gauge >= 0) {
            line += " gauge " + std::to_string(at.gauge + 1);
            line += at.area >= 0 ? " record " + std::to_string(at.area + 1) : " no area";
        } else {
            line += " outside the gauges";
        }
        panel_.trace().line(line);
        SetCursor(cursor_for(cursor));
    }
    // A tooltip belonging to another area, or shown where none belongs, is hidden at once instead
    // of waiting for the timer.
    if (tooltip_shown_ && (!at.has_tooltip || at.tooltip != tooltip_text_)) hide_tooltip();
    if (moved) {
        // The tooltip waits for the pointer to rest.
        SetTimer(window_, hover_timer, hover_ms, nullptr);
    }
    if (buttons_down_) panel_.held(output_point(p), now());
}

void show_window::show_tooltip() {
    // Killed first, so each rest of the pointer shows the tooltip at most once.
    KillTimer(window_, hover_timer);
    if (!in_area(pointer_) || buttons_down_) return;
    live_panel::pointer at = panel_.at(output_point(pointer_));
    // Editing, the gauge under the pointer shows its whole line.
    if (panel_.editing()) {
        const auto line = panel_.line_of(edit_hover_);
        at.has_tooltip = line.has_value();
        if (line) at.tooltip = panel_.document()->line_text(*line);
    }
    if (!at.has_tooltip || (tooltip_shown_ && at.tooltip == tooltip_text_)) return;
    tooltip_text_ = at.tooltip;
    tooltip_shown_ = true;
    panel_.trace().line("tooltip " + quoted(at.tooltip) + " gauge " + std::to_string(at.gauge + 1));
    // Without a tooltip control, the shown state and the trace still change, which keeps
    // hide_tooltip in step.
    if (!tooltip_) return;
    // A module's text, in whatever code page it came: shown as UTF-8
    // reads it, through the wide call.
    tooltip_wide_ = widen(utf8_text(tooltip_text_));
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window_;
    tool.lpszText = tooltip_wide_.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    POINT screen = pointer_;
    ClientToScreen(window_, &screen);
    // Placed 12 pixels right of and 20 pixels below the pointer, in screen coordinates.
    SendMessageW(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 12, screen.y + 20));
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void show_window::hide_tooltip() {
    if (!tooltip_shown_) return;
    tooltip_shown_ = false;
    panel_.trace().line("tooltip hidden");
    if (!tooltip_) return;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window_;
    SendMessageW(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

void show_window::press(POINT p, mouse_button b) {
    SetFocus(window_);
    hide_tooltip();
    // Only one button is handled at a time. A press outside the gauge area only takes focus and
    // hides the tooltip.
    if (buttons_down_ || !in_area(p)) return;
    if (panel_.editing() && b != mouse_button::left) return;
    buttons_down_ = 1;
    held_button_ = b;
    // Capture keeps the release arriving even when the pointer leaves the window. If capture is
    // taken away, WM_CAPTURECHANGED releases the button.
    SetCapture(window_);
    if (panel_.editing()) {
        edit_press(p);
        return;
    }
    panel_.press(output_point(p), b, now());
    schedule_repeat();
}

void show_window::release(POINT p, mouse_button b) {
    // Releasing a button other than the one pressed is ignored.
    if (!buttons_down_ || b != held_button_) return;
    buttons_down_ = 0;
    KillTimer(window_, repeat_timer);
    ReleaseCapture();
    if (panel_.editing()) {
        edit_release(p);
        return;
    }
    panel_.release(output_point(p), b, now());
}

void show_window::schedule_repeat() {
    const auto due = panel_.next_repeat_ms();
    if (!due) return;
    // The signed difference keeps a due time already past from wrapping. For example, due 1000 and
    // now 1005 gives a wait of -5, so the timer gets 1 ms.
    const long wait = long(*due) - long(now());
    SetTimer(window_, repeat_timer, UINT(std::max(1L, wait)), nullptr);
}

}  // namespace gauge_host
