#include "window/show_window.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"
#include "system/wine.h"
#include "window/show_cursors.h"
#include "window/show_keys.h"
#include "window/show_window_class.h"

namespace gauge_host {

std::string windows_error_text() { return "Windows error " + std::to_string(GetLastError()); }

namespace {

// Under Wine a window needs an X server, which is the usual reason there
// is none: say so rather than give a bare error number.
std::string why_no_window() {
    const std::string error = windows_error_text();
    if (!running_under_wine()) return error;
    char display[256] = {};
    if (!GetEnvironmentVariableA("DISPLAY", display, sizeof display))
        return "no X display: DISPLAY is not set, and under Wine the window needs an X server (start one, or Xvfb, "
               "and set DISPLAY) (" + error + ")";
    return "the X display " + printable(display) + " cannot be reached (" + error + ")";
}

}  // namespace


namespace {

LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<show_window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<show_window*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (!self) return DefWindowProcW(w, message, wparam, lparam);
    // Nothing may leave through Windows' own frames: a failure while a
    // message is handled ends the message loop and is told, once, by
    // whoever ran the window.
    try {
        return self->handle(w, message, wparam, lparam);
    } catch (...) {
        self->fail(std::current_exception());
        return 0;
    }
}


}  // namespace

void show_window::open() {
    // The gauges' first update, so that the first picture shows it.
    try {
        panel_.frame(0);
    } catch (const host_error& e) {
        stop(e.what());
    }
    // The common controls (slider, tooltip) are loaded only for the
    // window: loading them registers window classes, which brings up
    // Wine's desktop process, and every other command has no use for it.
    HMODULE common = LoadLibraryA("comctl32.dll");
    using init_t = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto init = common ? reinterpret_cast<init_t>(
                                   reinterpret_cast<void*>(GetProcAddress(common, "InitCommonControlsEx")))
                             : nullptr;
    if (!init) throw host_error("cannot load the common controls (comctl32.dll): " + windows_error_text());
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    init(&controls);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // A window of wide characters: its title names files in any script.
    WNDCLASSW cls{};
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance;
    cls.hCursor = nullptr;  // chosen on every WM_SETCURSOR
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = window_class;
    if (!RegisterClassW(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw host_error("cannot register the window class: " + windows_error_text());

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The token panel's rows decide the height where they need more.
    window_ = CreateWindowExW(0, window_class, widen(options_.title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, nullptr, nullptr, instance, this);
    if (!window_) throw host_error("cannot open a window: " + why_no_window());
    tokens_ = std::make_unique<token_panel>(window_, panel_, [this](int window) { toggle_window(window); });
    // The scale asked for, or less where the screen is smaller: then the
    // window is sized to the gauges as they fit, not to the screen.
    const scene& s = panel_.shown();
    const int w = std::max(1, s.width), h = std::max(1, s.height);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int room_w = int(work.right - work.left) - int(frame.right - frame.left) - token_panel::width;
    const int room_h = int(work.bottom - work.top) - int(frame.bottom - frame.top);
    const double fit = std::max(0.05, std::min(double(room_w) / w, double(room_h) / h));
    const double factor = std::min(double(options_.scale), fit);
    RECT r{0, 0, LONG(std::ceil(w * factor - 1e-9)) + token_panel::width, LONG(std::ceil(h * factor - 1e-9))};
    r.bottom = std::max<LONG>(r.bottom, std::min(tokens_->height(), std::max(room_h, 1)));
    AdjustWindowRectEx(&r, style, FALSE, 0);
    SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);

    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | TTS_NOANIMATE | TTS_NOFADE,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               instance, nullptr);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window_;
    tool.lpszText = const_cast<wchar_t*>(L"");
    if (tooltip_) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));

    layout();
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetFocus(window_);
    last_frame_ = now();
    if (stopped_)
        show_title();
    else
        SetTimer(window_, frame_timer, UINT(std::max(1.0, std::round(1000.0 / options_.rate))), nullptr);
    SetTimer(window_, watch_timer, watch_every_ms, nullptr);
}

void show_window::layout() {
    RECT client;
    GetClientRect(window_, &client);
    area_w_ = std::max(1, int(client.right) - token_panel::width);
    area_h_ = std::max(1, int(client.bottom));
    const scene& s = panel_.shown();
    // The gauges keep their shape: the scene scales by the tighter side.
    factor_ = std::max(0.05, std::min(double(area_w_) / std::max(1, s.width), double(area_h_) / std::max(1, s.height)));
    panel_.set_factor(factor_);
    composed_ = canvas(panel_.placed().width, panel_.placed().height, 1);
    tokens_->place(area_w_, 0, int(client.bottom));
    make_back_buffer(area_w_, area_h_);
    compose();
    // The token panel moves with the window's edge: all of it is painted
    // again, so that a smaller window leaves no gap of the old picture.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    trace_placement();
}

void show_window::trace_placement() {
    const scene& s = panel_.shown();
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", factor_);
    for (std::size_t i = 0; i < s.gauges.size(); ++i) {
        const PIXBOX p = panel_.placed().boxes[i];
        POINT corner{p.x, p.y};
        ClientToScreen(window_, &corner);
        panel_.trace().line("gauge " + std::to_string(i + 1) + " " + s.gauges[i].gauge_name + " screen " +
                            std::to_string(corner.x) + "," + std::to_string(corner.y) + " scale " + scale +
                            " size " + std::to_string(p.w) + "x" + std::to_string(p.h));
    }
    tokens_->trace_rows();
}

void show_window::run_frame(double seconds) {
    panel_.frame(seconds);
    // Values that change every frame are read a few times a second: each
    // redrawn control costs more than a frame of the gauges.
    if (now() - tokens_shown_ >= token_refresh_ms) {
        tokens_->refresh();
        tokens_shown_ = now();
    }
    // Only where a gauge has something new, each gauge's box on its own:
    // two changed gauges far apart leave the space between them alone.
    std::vector<RECT> changed;
    const auto& gauges = panel_.shown().gauges;
    shown_versions_.resize(gauges.size());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (shown_versions_[i] == panel_.picture_version(int(i)) || !gauge_shown(panel_.shown(), int(i))) continue;
        for (const PIXBOX& a : panel_.changed_areas(int(i)))
            changed.push_back(RECT{a.x, a.y, a.x + a.w, a.y + a.h});
    }
    if (!changed.empty()) compose(changed);
}

void show_window::show_title() {
    std::string title = options_.title;
    if (panel_.editing()) title += " - editing";
    if (const panel_document* d = panel_.document(); d && d->unsaved()) title += " *";
    const std::string& reload = panel_.reload_problem();
    if (!reload.empty()) title += " - reload failed: " + reload;
    if (!edit_problem_.empty()) title += " - " + edit_problem_;
    if (!stopped_why_.empty()) title += " - stopped: " + stopped_why_;
    if (!note_.empty()) title += " - " + note_;
    SetWindowTextW(window_, widen(printable(title, 1000)).c_str());
}

void show_window::note(const std::string& what) {
    note_ = what;
    show_title();
    SetTimer(window_, note_timer, note_ms, nullptr);
}

void show_window::close() {
    // The window is not taken down before the process ends: unmapping it
    // waits on the X server's answer, seconds under Wine without a window
    // manager, and the user asked for it to be gone now.
    KillTimer(window_, frame_timer);
    KillTimer(window_, watch_timer);
    KillTimer(window_, repeat_timer);
    KillTimer(window_, hover_timer);
    KillTimer(window_, note_timer);
    PostQuitMessage(0);
}

void show_window::stop(const std::string& why) {
    // The module's fault, told by the call it happened in: the frames
    // stop, and the window stays to show what the user must know.
    stopped_ = std::current_exception();
    stopped_why_ = why;
    panel_.trace().line("frames stopped: " + why);
}

void show_window::fail(std::exception_ptr e) {
    if (!failure_) failure_ = e;
    close();
}

bool show_window::wheel_message(const MSG& m) {
    // The wheel goes to the window with the focus; it acts on what is
    // under the pointer: the token panel scrolls, a gauge is told.
    if (m.message != WM_MOUSEWHEEL || !tokens_) return false;
    if (m.hwnd != window_ && !IsChild(window_, m.hwnd)) return false;
    const POINT screen{short(LOWORD(m.lParam)), short(HIWORD(m.lParam))};
    const int clicks = GET_WHEEL_DELTA_WPARAM(m.wParam) / WHEEL_DELTA;
    if (tokens_->holds(screen)) {
        tokens_->wheel(clicks);
        return true;
    }
    POINT p = screen;
    ScreenToClient(window_, &p);
    if (in_area(p)) panel_.wheel(output_point(p), clicks);
    return true;
}

bool show_window::key_message(const MSG& m) {
    // The gauge keys act wherever the focus is inside the window; an edit
    // box keeps digits, minus, point and Enter, none of them a gauge key.
    if (m.message != WM_KEYDOWN ||
        !show_key_for(unsigned(m.wParam), GetKeyState(VK_CONTROL) < 0, panel_.editing(), shift_held()))
        return false;
    if (m.hwnd != window_ && !IsChild(window_, m.hwnd)) return false;
    key(unsigned(m.wParam));
    return true;
}

bool show_window::shift_held() { return GetKeyState(VK_SHIFT) < 0; }

void show_window::toggle_window(int toggle) {
    const auto& windows = panel_.shown().windows;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].toggle != toggle) continue;
        panel_.set_window_open(int(i), !windows[i].shown);
        tokens_->refresh();
        // A window opened or closed changes what lies under the pointer.
        compose();
        pointer_moved(pointer_);
        return;
    }
}

void show_window::key(unsigned vk) {
    const show_key* k = show_key_for(vk, GetKeyState(VK_CONTROL) < 0, panel_.editing(), shift_held());
    if (!k) return;
    switch (k->action) {
    case show_action::overlay:
        overlay_ = !overlay_;
        panel_.trace().line(std::string("overlay ") + (overlay_ ? "on" : "off"));
        compose();
        break;
    case show_action::screenshot: screenshot(); break;
    case show_action::pause:
        paused_ = !paused_;
        panel_.trace().line(std::string("pause ") + (paused_ ? "on" : "off"));
        last_frame_ = now();
        break;
    case show_action::step:
        if (!paused_ || stopped_) break;
        panel_.trace().line("step");
        run_frame(1.0 / options_.rate);
        break;
    case show_action::light:
        panel_.set_night(!panel_.shown().light.night);
        tokens_->refresh();
        compose();
        break;
    case show_action::toggle_window: toggle_window(int(vk - k->virtual_key)); break;
    case show_action::close:
        // Editing, Esc only stops editing: a slip must not close the work.
        if (panel_.editing())
            switch_editing();
        else if (may_close())
            close();
        break;
    default: edit_action(*k); break;
    }
}

LRESULT show_window::handle(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!window_) window_ = w;
    auto client_point = [&] { return POINT{short(LOWORD(lparam)), short(HIWORD(lparam))}; };
    switch (message) {
    case WM_SIZE:
        if (tokens_ && wparam != SIZE_MINIMIZED) layout();
        return 0;
    case WM_MOVE:
        if (tokens_) trace_placement();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        // Only what was invalidated: a frame usually changes a needle's
        // worth of pixels, and copying the whole picture costs far more.
        const RECT& r = ps.rcPaint;
        if (back_dc_)
            BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, back_dc_, r.left, r.top, SRCCOPY);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Only the token panel's side: the gauges' side is painted whole.
        RECT r;
        GetClientRect(window_, &r);
        r.left = area_w_;
        FillRect(reinterpret_cast<HDC>(wparam), &r, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
        return 1;
    }
    case WM_SETCURSOR:
        if (LOWORD(lparam) == HTCLIENT && in_area(pointer_) && panel_.editing()) {
            SetCursor(LoadCursor(nullptr, edit_cursor_));
            return TRUE;
        }
        if (LOWORD(lparam) == HTCLIENT && in_area(pointer_)) {
            SetCursor(cursor_for(cursor_));
            return TRUE;
        }
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_MOUSEMOVE: pointer_moved(client_point()); return 0;
    case WM_MOUSELEAVE: {
        tracking_leave_ = false;
        // The leave can come late, after the pointer is back.
        POINT p;
        GetCursorPos(&p);
        if (WindowFromPoint(p) == window_) {
            ScreenToClient(window_, &p);
            pointer_moved(p);
            return 0;
        }
        hide_tooltip();
        KillTimer(window_, hover_timer);
        pointer_ = {-1, -1};
        if (cursor_known_) panel_.trace().line("cursor left the window");
        cursor_known_ = false;
        return 0;
    }
    case WM_LBUTTONDOWN: press(client_point(), mouse_button::left); return 0;
    case WM_MBUTTONDOWN: press(client_point(), mouse_button::middle); return 0;
    case WM_RBUTTONDOWN: press(client_point(), mouse_button::right); return 0;
    case WM_LBUTTONUP: release(client_point(), mouse_button::left); return 0;
    case WM_MBUTTONUP: release(client_point(), mouse_button::middle); return 0;
    case WM_RBUTTONUP: release(client_point(), mouse_button::right); return 0;
    case WM_CAPTURECHANGED:
        if (buttons_down_ && reinterpret_cast<HWND>(lparam) != window_) release(pointer_, held_button_);
        return 0;
    case WM_TIMER:
        switch (wparam) {
        case frame_timer: {
            if (paused_ || stopped_) return 0;
            const unsigned long t = now();
            const double seconds = (t - last_frame_) / 1000.0;
            last_frame_ = t;
            try {
                run_frame(seconds);
            } catch (const host_error& e) {
                stop(e.what());
                KillTimer(window_, frame_timer);
                show_title();
            }
            return 0;
        }
        case watch_timer:
            if (panel_.check_files()) {
                // The title tells whether the gauges shown are the build
                // on disk or the last good one before it.
                show_title();
                compose();
            }
            return 0;
        case repeat_timer: {
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window_, &p);
            panel_.held(output_point(p), now());
            schedule_repeat();
            return 0;
        }
        case hover_timer: show_tooltip(); return 0;
        case note_timer:
            KillTimer(window_, note_timer);
            note_.clear();
            show_title();
            return 0;
        }
        return 0;
    case WM_KEYDOWN: key(unsigned(wparam)); return 0;
    case WM_HSCROLL:
        if (tokens_ && tokens_->on_scroll(reinterpret_cast<HWND>(lparam))) return 0;
        break;
    case WM_COMMAND:
        if (tokens_ && tokens_->on_command(wparam, lparam)) return 0;
        break;
    case WM_CLOSE:
        if (may_close()) close();
        return 0;
    case WM_DESTROY: close(); return 0;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}

void run_show_window(live_panel& panel, const show_window_options& options) {
    show_window w(panel, options);
    std::exception_ptr failure;
    try {
        w.open();
        MSG m;
        while (!w.failure() && GetMessageW(&m, nullptr, 0, 0) > 0) {
            if (w.key_message(m) || w.wheel_message(m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        failure = w.failure() ? w.failure() : w.stopped();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The recording keeps what it has, the modules are unloaded and
        // their private copies removed; the first failure is the one told.
        panel.trace().line("window failed");
        try {
            panel.close();
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    panel.trace().line("window closed");
    panel.close();
}

}  // namespace gauge_host
