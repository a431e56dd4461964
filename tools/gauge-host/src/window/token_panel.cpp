/*
 * The token panel beside the gauges: a scrolling child list holding one check box per screen
 * window and, for each token the live panel reads, a label, a value, a slider and an edit box.
 * describe_token gives each row the range its slider spans. refresh copies the panel's current
 * values into the rows, while on_scroll and on_command, fed the notices list_proc forwards to the
 * parent window, send slider moves, typed values and window toggles back to the panel. place sets
 * the visible height, then scroll_to clamps the offset and moves every control through place_rows.
 */
#include "window/token_panel.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "panel/panel_cfg.h"
#include "scene/vocabulary.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// One token row: label and value on the top line, slider and edit box about 20 pixels lower; the
// wheel also scrolls by this much per click.
constexpr int row_height = 50;
constexpr int light_height = 24;
constexpr int window_height = 22;
constexpr int slider_steps = 1000;
// Sent by edit_proc as the high word of a WM_COMMAND when Return is pressed; on_command treats it
// like the edit losing focus.
constexpr UINT set_from_edit_message = WM_APP + 1;
constexpr const wchar_t* list_class = L"gauge-host tokens";
constexpr int scroll_line = 20;  // pixels a scroll bar arrow moves

// Text beyond 255 wide characters is cut off.
std::string window_text(HWND w) {
    wchar_t text[256] = {};
    GetWindowTextW(w, text, int(std::size(text)));
    return narrow(text);
}

void set_window_text(HWND w, const std::string& utf8) { SetWindowTextW(w, widen(utf8).c_str()); }

// Six significant digits, so 1234567 shows as 1.23457e+06, and that rounded text is what an
// untouched edit box holds.
std::string value_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

}  // namespace

token_description describe_token(ID32 token, const scene& s) {
    token_description d;
    d.token = token;
    bool ranged = false;
    // Ignores non-finite and empty ranges; the first range found replaces the default, later ones
    // only extend it. E.g. a word of 0..1 and a needle calibrated 10 down to -5 give -5..10.
    auto widen = [&](double a, double b) {
        if (!std::isfinite(a) || !std::isfinite(b) || a == b) return;
        const double lo = std::min(a, b), hi = std::max(a, b);
        d.low = ranged ? std::min(d.low, lo) : lo;
        d.high = ranged ? std::max(d.high, hi) : hi;
        ranged = true;
    };
    if (const token_word* w = token_word_of(token)) d.name = w->name, widen(w->low, w->high);
    for (const auto& g : s.gauges) {
        if (!g.host) continue;
        // From the host's copy of each record, never the module's memory.
        for (const auto& e : g.host->elements()) {
            const element_record& r = e.record;
            if (r.header.element_type == ELEMENT_TYPE_NEEDLE) {
                if (r.needle.source_var.id == token && !e.calibration.empty())
                    widen(e.calibration.front().value, e.calibration.back().value);
            } else if (r.header.element_type == ELEMENT_TYPE_ICON) {
                // An icon index runs from 0 to the last icon, kept at least 0..1 so a single icon
                // still gives a non-empty range.
                if (r.icon.source_var.id == token) widen(0, std::max<UINT32>(1, r.icon.icon_count - 1));
            } else if (r.header.element_type == ELEMENT_TYPE_MOVING_IMAGE) {
                const ELEMENT_MOVING_IMAGE& m = r.moving_image;
                if (m.source_var_x.id == token) widen(m.x_range[0], m.x_range[1]);
                if (m.source_var_y.id == token) widen(m.y_range[0], m.y_range[1]);
            }
        }
    }
    // With nothing to go by the slider spans 0..100, so low and high never meet and refresh never
    // divides by zero.
    if (!ranged) d.low = 0, d.high = 100;
    return d;
}

token_panel::token_panel(HWND parent, live_panel& panel, std::function<void(int)> toggle_window)
    : parent_(parent), panel_(panel), toggle_window_(std::move(toggle_window)) {
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The rows stand in a list of their own, which scrolls them and hands
    // their notices to this panel.
    WNDCLASSW cls{};
    cls.lpfnWndProc = list_proc;
    cls.hInstance = instance;
    cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = list_class;
    // A second panel finds the class already registered, which is not a failure.
    if (!RegisterClassW(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw host_error("cannot register the token panel's window class: Windows error " +
                         std::to_string(GetLastError()));
    list_ = CreateWindowExW(0, list_class, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN, 0, 0, width, 10,
                            parent, nullptr, instance, nullptr);
    if (!list_) throw host_error("cannot make the token panel: Windows error " + std::to_string(GetLastError()));
    // The list's messages reach this panel through its user data; list_proc passes everything to
    // DefWindowProcW while it is unset.
    SetWindowLongPtrW(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // From here make creates its controls inside the list, while parent_ still names the window
    // that gets the forwarded notices.
    parent = list_;
    // Each control gets its own id, counting up from 1000; edit_proc reports an edit by its id.
    int id = 1000;
    // Every control's text through the wide calls: a window's title may be
    // in any script.
    auto make = [&](const wchar_t* cls, const std::string& text, DWORD style) {
        HWND w = CreateWindowExW(0, cls, widen(text).c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return w;
    };
    // The screen's windows in [Window Titles] order, as Shift+N counts them.
    const auto& screen = panel.shown().windows;
    // Toggles are scanned from 0 to 63 so the boxes stand in toggle order; only the first nine
    // toggles get a Shift+N label, the rest are padded to line up.
    for (int toggle = 0; toggle < 64; ++toggle)
        for (std::size_t i = 0; i < screen.size(); ++i) {
            if (screen[i].toggle != toggle) continue;
            const std::string label = (toggle < 9 ? "Shift+" + std::to_string(toggle + 1) + "  " : std::string("       ")) +
                                      (screen[i].title.empty() ? screen[i].name : screen[i].title);
            windows_.push_back({int(i), make(L"BUTTON", label, BS_AUTOCHECKBOX)});
        }
    for (ID32 t : panel.tokens_read()) {
        row r;
        r.what = describe_token(t, panel.shown());
        const std::string label = std::to_string(t) + (r.what.name.empty() ? "" : " " + r.what.name);
        r.label = make(L"STATIC", label, SS_LEFT);
        r.value = make(L"STATIC", "", SS_RIGHT);
        r.slider = make(TRACKBAR_CLASSW, "", TBS_HORZ | TBS_NOTICKS);
        SendMessageW(r.slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, slider_steps));
        r.edit = make(L"EDIT", "", WS_BORDER | ES_AUTOHSCROLL);
        // Subclasses the edit box, keeping its original window procedure in the edit's user data
        // for edit_proc to call.
        SetWindowLongPtrW(r.edit, GWLP_USERDATA,
                          SetWindowLongPtrW(r.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(edit_proc)));
        rows_.push_back(r);
    }
    light_ = make(L"STATIC", "", SS_LEFT);
    refresh();
}

token_panel::~token_panel() {
    // Cut the list off from this panel so later messages go to DefWindowProcW instead of a
    // destroyed object.
    if (list_) SetWindowLongPtrW(list_, GWLP_USERDATA, 0);
}

// The full height of the list's contents: an 8 pixel margin, the window boxes, the token rows and
// the light line.
int token_panel::height() const {
    return 8 + int(windows_.size()) * window_height + int(rows_.size()) * row_height + light_height;
}

void token_panel::place(int x, int y, int h) {
    // At least 1 so the scroll bar's page is never zero.
    visible_ = std::max(1, h);
    MoveWindow(list_, x, y, width, visible_, TRUE);
    scroll_to(scrolled_);
}

void token_panel::scroll_to(int position) {
    // The largest offset; e.g. contents 400 high in a 300 high list scroll from 0 to 100.
    const int most = std::max(0, height() - visible_);
    scrolled_ = std::clamp(position, 0, most);
    // The scroll bar shows only where the rows need more than the height.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, height() - 1, UINT(visible_), scrolled_, 0};
    SetScrollInfo(list_, SB_VERT, &info, TRUE);
    place_rows();
}

void token_panel::place_rows() {
    // Within what the scroll bar leaves of the list's width.
    RECT client{0, 0, width, visible_};
    GetClientRect(list_, &client);
    // Never laid out narrower than 200 pixels, even in a thinner list.
    const int w = std::max(200, int(client.right));
    // Every control moves up by the scroll offset: window boxes first, then the token rows, then
    // the light line below them.
    int y = -scrolled_;
    for (std::size_t i = 0; i < windows_.size(); ++i)
        MoveWindow(windows_[i].box, 8, y + 4 + int(i) * window_height, w - 16, window_height - 2, TRUE);
    y += int(windows_.size()) * window_height;
    MoveWindow(light_, 8, y + 4 + int(rows_.size()) * row_height, w - 16, 18, TRUE);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int top = y + 4 + int(i) * row_height;
        MoveWindow(rows_[i].label, 8, top, 180, 18, TRUE);
        MoveWindow(rows_[i].value, 190, top, w - 198, 18, TRUE);
        MoveWindow(rows_[i].slider, 4, top + 20, 200, 24, TRUE);
        MoveWindow(rows_[i].edit, 210, top + 22, w - 218, 20, TRUE);
    }
}

// Takes screen coordinates, as the wheel message carries.
bool token_panel::holds(POINT screen) const {
    RECT r;
    return GetWindowRect(list_, &r) && PtInRect(&r, screen);
}

void token_panel::wheel(int clicks) {
    const int before = scrolled_;
    // A positive click count scrolls up by one row per click.
    scroll_to(scrolled_ - clicks * row_height);
    // Traced only when the offset actually changed, not when already at an end.
    if (scrolled_ != before) trace_rows();
}

LRESULT CALLBACK token_panel::list_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<token_panel*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (self) switch (message) {
        case WM_VSCROLL: {
            SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
            GetScrollInfo(w, SB_VERT, &info);
            int to = self->scrolled_;
            switch (LOWORD(wparam)) {
            case SB_LINEUP: to -= scroll_line; break;
            case SB_LINEDOWN: to += scroll_line; break;
            case SB_PAGEUP: to -= self->visible_; break;
            case SB_PAGEDOWN: to += self->visible_; break;
            case SB_THUMBTRACK:
            // The thumb's position comes from the scroll info read above, not from the message.
            case SB_THUMBPOSITION: to = info.nTrackPos; break;
            case SB_TOP: to = 0; break;
            // Past the end on purpose; scroll_to clamps it to the last offset.
            case SB_BOTTOM: to = self->height(); break;
            }
            const int before = self->scrolled_;
            self->scroll_to(to);
            // Each step of a thumb drag is not traced.
            if (self->scrolled_ != before && LOWORD(wparam) != SB_THUMBTRACK) self->trace_rows();
            return 0;
        }
        // Whole clicks only: a delta smaller than WHEEL_DELTA scrolls nothing.
        case WM_MOUSEWHEEL: self->wheel(GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA); return 0;
        // The rows' notices, and keys, go on to the window as they did
        // when the rows stood in it.
        case WM_HSCROLL:
        // Slider moves and edit notices arrive at the list, their parent, and are passed on to the
        // main window.
        case WM_COMMAND: return SendMessageW(self->parent_, message, wparam, lparam);
        }
    return DefWindowProcW(w, message, wparam, lparam);
}

void token_panel::refresh() {
    const scene_light& l = panel_.shown().light;
    const std::string light = std::string(panel_.editing() ? "editing (E flies), " : "") + "light: " +
                              (l.night ? "night " : "day ") + rgb_text(l.colour()) + " (L switches)";
    // Only reset when the text differs, since refresh runs again and again.
    if (light != window_text(light_)) set_window_text(light_, light);
    for (const window_box& w : windows_) {
        const WPARAM state = panel_.shown().windows[std::size_t(w.window)].shown ? BST_CHECKED : BST_UNCHECKED;
        if (SendMessageW(w.box, BM_GETCHECK, 0, 0) != LRESULT(state)) SendMessageW(w.box, BM_SETCHECK, state, 0);
    }
    for (auto& r : rows_) {
        const double v = panel_.token(r.what.token);
        // Skips a value already shown; NaN is compared apart because NaN never equals itself, and
        // ever_shown forces the first write.
        if (r.ever_shown && (v == r.shown || (std::isnan(v) && std::isnan(r.shown)))) continue;
        r.shown = v, r.ever_shown = true;
        set_window_text(r.value, value_text(v));
        // E.g. range -5..10 and value 2.5 give 0.5, so position 500; a NaN value gives NaN here
        // and so position 0.
        const double f = std::clamp((v - r.what.low) / (r.what.high - r.what.low), 0.0, 1.0);
        SendMessageW(r.slider, TBM_SETPOS, TRUE, LPARAM(std::lround(std::isnan(f) ? 0 : f * slider_steps)));
        // The edit box follows the value, with the focus too, until the
        // user types into it.
        if (r.typed) continue;
        // Marks this change as ours so the EN_CHANGE it raises is not taken for typing.
        writing_ = true;
        set_window_text(r.edit, value_text(v));
        writing_ = false;
        // Selected in full, so typing replaces the value rather than adding to it.
        if (GetFocus() == r.edit) SendMessageW(r.edit, EM_SETSEL, 0, -1);
    }
}

bool token_panel::on_scroll(HWND control) {
    for (auto& r : rows_) {
        if (r.slider != control) continue;
        const LRESULT pos = SendMessageW(r.slider, TBM_GETPOS, 0, 0);
        // The inverse of refresh's mapping: position 250 on 0..100 gives 25.
        double v = r.what.low + (r.what.high - r.what.low) * double(pos) / slider_steps;
        // Whole numbers where the range is wide enough to want nothing finer.
        if (r.what.high - r.what.low >= slider_steps / 10) v = std::round(v);
        // Only a real change is set, so a slider moved back to the same step sets nothing.
        if (v != panel_.token(r.what.token)) panel_.set_token(r.what.token, v, "slider");
        return true;
    }
    return false;
}

bool token_panel::on_command(WPARAM wparam, LPARAM lparam) {
    const HWND control = reinterpret_cast<HWND>(lparam);
    for (const window_box& w : windows_) {
        if (w.box != control) continue;
        if (HIWORD(wparam) == BN_CLICKED) {
            // The callback gets the window's toggle number, not its index in the screen's windows.
            toggle_window_(panel_.shown().windows[std::size_t(w.window)].toggle);
            // The keys work again at once, wherever the click left the focus.
            SetFocus(parent_);
        }
        return true;
    }
    for (auto& r : rows_) {
        if (r.edit != control) continue;
        // Posted, so the selection applies once the edit has finished taking the focus.
        if (HIWORD(wparam) == EN_SETFOCUS) PostMessageW(r.edit, EM_SETSEL, 0, -1);
        if (HIWORD(wparam) == EN_CHANGE && !writing_) r.typed = true;
        // Only what the user typed is set: a value merely shown, perhaps
        // stale and rounded, never goes back to the panel.
        if ((HIWORD(wparam) == EN_KILLFOCUS || HIWORD(wparam) == set_from_edit_message) && r.typed) set_from_edit(r);
        return true;
    }
    return false;
}

void token_panel::set_from_edit(row& r) {
    // Cleared first so the refresh below writes the edit box again.
    r.typed = false;
    // Text that does not parse leaves the token as it is.
    if (const auto v = parse_value(window_text(r.edit)); v && *v != panel_.token(r.what.token))
        panel_.set_token(r.what.token, *v, "edit");
    // The value as it now stands, also in place of what is not a number.
    r.ever_shown = false;
    refresh();
}

LRESULT CALLBACK token_panel::edit_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_USERDATA));
    // Return is handled on its key-down; its character is dropped here.
    if (message == WM_CHAR && (wparam == '\r' || wparam == '\n')) return 0;  // no beep
    if (message == WM_KEYDOWN && wparam == VK_RETURN) {
        // Reported to the parent as a command of the edit's own.
        SendMessageW(GetParent(w), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(w), set_from_edit_message), reinterpret_cast<LPARAM>(w));
        return 0;
    }
    return CallWindowProcW(original, w, message, wparam, lparam);
}

// Writes the scroll range, page and offset, then each row's edit box and slider on screen, to the
// panel's trace.
void token_panel::trace_rows() {
    panel_.trace().line("token-scroll range " + std::to_string(height()) + " page " + std::to_string(visible_) +
                        " at " + std::to_string(scrolled_));
    for (const auto& r : rows_) {
        RECT e, s;
        GetWindowRect(r.edit, &e);
        GetWindowRect(r.slider, &s);
        panel_.trace().line("token-row " + std::to_string(r.what.token) + " edit screen " +
                            std::to_string(e.left) + "," + std::to_string(e.top) + " size " +
                            std::to_string(e.right - e.left) + "x" + std::to_string(e.bottom - e.top) +
                            " slider screen " + std::to_string(s.left) + "," + std::to_string(s.top) +
                            " size " + std::to_string(s.right - s.left) + "x" +
                            std::to_string(s.bottom - s.top));
    }
}

}  // namespace gauge_host
