/*
 * Shows a live_panel in a Win32 window and runs it until the window closes. run_show_window opens
 * the window, whose procedure hands every message to show_window::handle; timers then drive panel
 * frames, file checks, held-button repeats and the tooltip delay. Each frame, the gauges whose
 * picture version changed are composed again into a 32-bit back buffer, and WM_PAINT only copies
 * that buffer to the screen. Mouse messages are turned from window pixels into scene pixels before
 * they reach the panel. The token panel takes a strip on the right, and the gauges scale to fill
 * what is left.
 */
#include "show_window.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "errors.h"
#include "png.h"
#include "show_cursors.h"
#include "show_keys.h"
#include "token_panel.h"

namespace gauge_host {

namespace {

// Timer ids for the one window: a timer set again under the same id restarts its wait.
constexpr UINT_PTR frame_timer = 1, watch_timer = 2, repeat_timer = 3, hover_timer = 4;
constexpr UINT watch_every_ms = 500;
constexpr UINT hover_ms = 400;
// Shown behind the scene where the panel has neither a background bitmap nor a colour, and used as
// the base a stretched gauge is blended over.
constexpr COLORREF window_background = RGB(48, 48, 48);
// Overlay outlines: MOUSE_RECT_CHILD areas in the first colour, MOUSE_RECT_PARENT groups in the
// second.
constexpr COLORREF overlay_area = RGB(255, 0, 255), overlay_group = RGB(0, 255, 255);
const char* const window_class = "gauge-host show";

class show_window {
public:
    show_window(live_panel& panel, const show_window_options& options)
        : panel_(panel), options_(options) {}
    ~show_window() {
        if (back_dc_) DeleteDC(back_dc_);
        if (back_bitmap_) DeleteObject(back_bitmap_);
    }

    void open();
    LRESULT handle(HWND w, UINT message, WPARAM wparam, LPARAM lparam);

private:
    // A gauge's box after scaling, in window pixels; w and h are at least 1.
    struct placed {
        int x, y, w, h;  // in window pixels
    };
    placed placement(int gauge) const;
    void layout();
    void trace_placement();
    void make_back_buffer(int w, int h);
    // Draws the window's picture anew within r (all of it by default) and
    // has the window show it.
    void compose(RECT r);
    void compose() { compose(RECT{0, 0, back_w_, back_h_}); }
    void draw_gauge(int gauge, const RECT& clip);
    void draw_overlay(int gauge);
    bool in_area(POINT p) const { return p.x >= 0 && p.y >= 0 && p.x < area_w_ && p.y < area_h_; }
    PIXPOINT scene_point(POINT p) const;
    void run_frame(double seconds);
    void pointer_moved(POINT p);
    void show_tooltip();
    void hide_tooltip();
    void press(POINT p, mouse_button b);
    void release(POINT p, mouse_button b);
    void schedule_repeat();
    void key(unsigned vk);
    void screenshot();
    unsigned long now() const { return GetTickCount(); }

    live_panel& panel_;
    show_window_options options_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::unique_ptr<token_panel> tokens_;
    // Set by layout() from the client size; at least 0.05.
    double factor_ = 1;  // window pixels per scene pixel
    // The client area left of the token panel, where the scene is drawn; at least 1 by 1.
    int area_w_ = 1, area_h_ = 1;
    HDC back_dc_ = nullptr;
    HBITMAP back_bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    // The back buffer's pixels, top row first, 0x00RRGGBB, back_w_ per row; written directly by
    // draw_gauge.
    std::uint32_t* back_bits_ = nullptr;
    int back_w_ = 0, back_h_ = 0;
    bool overlay_ = false, paused_ = false;
    // GetTickCount at the last frame; the next frame is given the time since.
    unsigned long last_frame_ = 0;
    // The pointer as last traced.
    bool cursor_known_ = false;
    UINT32 cursor_ = CURSOR_NONE;
    int cursor_gauge_ = -1, cursor_area_ = -1;
    // -1,-1 once the pointer has left the window.
    POINT pointer_{-1, -1};
    // True while a TrackMouseEvent for WM_MOUSELEAVE is pending; a leave clears it and the next
    // move asks again.
    bool tracking_leave_ = false;
    bool tooltip_shown_ = false;
    std::string tooltip_text_;
    std::vector<unsigned long> composed_;  // each gauge's picture version on the screen
    // 0 or 1: only one button is followed at a time, the one in held_button_.
    int buttons_down_ = 0;
    mouse_button held_button_ = mouse_button::left;
};

// The window pointer passed to CreateWindowExA arrives with WM_NCCREATE and is kept in
// GWLP_USERDATA; messages sent before it, while the user data is still zero, go to DefWindowProcA.
LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<show_window*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<show_window*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    return self ? self->handle(w, message, wparam, lparam) : DefWindowProcA(w, message, wparam, lparam);
}

std::string windows_error_text() { return "Windows error " + std::to_string(GetLastError()); }

void show_window::open() {
    // The gauges' first update, so that the first picture shows it.
    panel_.frame(0);
    // The common controls (slider, tooltip) are loaded only for the
    // window: loading them registers window classes, which brings up
    // Wine's desktop process, and every other command has no use for it.
    HMODULE common = LoadLibraryA("comctl32.dll");
    using init_t = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    // InitCommonControlsEx is looked up at run time, since comctl32 is loaded here rather than
    // linked.
    const auto init = common ? reinterpret_cast<init_t>(
                                   reinterpret_cast<void*>(GetProcAddress(common, "InitCommonControlsEx")))
                             : nullptr;
    if (!init) throw host_error("cannot load the common controls (comctl32.dll): " + windows_error_text());
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    init(&controls);
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA cls{};
    cls.style = CS_HREDRAW | CS_VREDRAW;
    cls.lpfnWndProc = window_proc;
    cls.hInstance = instance;
    cls.hCursor = nullptr;  // chosen on every WM_SETCURSOR
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = window_class;
    // A class already registered, as on a second window in the same process, is accepted.
    if (!RegisterClassA(&cls) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw host_error("cannot register the window class: " + windows_error_text());

    const scene& s = panel_.shown();
    // Client size wanted: the scene at the whole-number scale plus the token panel's width; the
    // height is raised below if the token rows need more.
    RECT r{0, 0, std::max(1, s.width) * options_.scale + token_panel::width,
           std::max(1, s.height) * options_.scale};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // The token panel's rows decide the height where they need more.
    window_ = CreateWindowExA(0, window_class, options_.title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, nullptr, nullptr, instance, this);
    if (!window_) throw host_error("cannot open a window: " + windows_error_text());
    // Made only after the window exists, as its controls are children of it; until then WM_SIZE
    // and WM_MOVE find tokens_ null and do nothing.
    tokens_ = std::make_unique<token_panel>(window_, panel_);
    r.bottom = std::max<LONG>(r.bottom, tokens_->height());
    // Turns the client rectangle into the outer window size for this style, frame and caption
    // included.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);

    // A tracking tooltip: it is placed by TTM_TRACKPOSITION and shown or hidden by
    // TTM_TRACKACTIVATE. Without it, show_tooltip and hide_tooltip still trace but show nothing.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               instance, nullptr);
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = window_;
    tool.lpszText = const_cast<char*>("");
    if (tooltip_) SendMessageA(tooltip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));

    layout();
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    SetFocus(window_);
    last_frame_ = now();
    // One frame every 1000/rate ms, rounded: a rate of 60 gives 17 ms. At least 1 ms.
    SetTimer(window_, frame_timer, UINT(std::max(1.0, std::round(1000.0 / options_.rate))), nullptr);
    SetTimer(window_, watch_timer, watch_every_ms, nullptr);
}

// Both edges are rounded, not the size, so gauges that touch in the scene still touch: x 10, width
// 20 at factor 1.5 gives x0 15 and x1 45, width 30.
show_window::placed show_window::placement(int gauge) const {
    const PIXBOX& b = panel_.shown().gauges[std::size_t(gauge)].box;
    const int x0 = int(std::lround(b.x * factor_)), y0 = int(std::lround(b.y * factor_));
    const int x1 = int(std::lround((b.x + b.w) * factor_)), y1 = int(std::lround((b.y + b.h) * factor_));
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

// Floors window pixels to the scene pixel they fall in: at factor 2, window x 7 is scene x 3.
// Negative points stay negative.
PIXPOINT show_window::scene_point(POINT p) const {
    return {SINT32(std::floor(p.x / factor_)), SINT32(std::floor(p.y / factor_))};
}

// Called on every WM_SIZE: sets factor_ from the client area, moves the token panel beside it,
// remakes the back buffer and composes all of it.
void show_window::layout() {
    RECT client;
    GetClientRect(window_, &client);
    area_w_ = std::max(1, int(client.right) - token_panel::width);
    area_h_ = std::max(1, int(client.bottom));
    const scene& s = panel_.shown();
    // The gauges keep their shape: the scene scales by the tighter side.
    factor_ = std::max(0.05, std::min(double(area_w_) / std::max(1, s.width), double(area_h_) / std::max(1, s.height)));
    tokens_->place(area_w_, 0);
    make_back_buffer(area_w_, area_h_);
    compose();
    trace_placement();
}

// Traces each gauge's top-left corner in screen coordinates with its scale and window size, then
// the token rows; WM_MOVE calls it again since screen positions change.
void show_window::trace_placement() {
    const scene& s = panel_.shown();
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", factor_);
    for (std::size_t i = 0; i < s.gauges.size(); ++i) {
        const placed p = placement(int(i));
        POINT corner{p.x, p.y};
        ClientToScreen(window_, &corner);
        panel_.trace().line("gauge " + std::to_string(i + 1) + " " + s.gauges[i].gauge_name + " screen " +
                            std::to_string(corner.x) + "," + std::to_string(corner.y) + " scale " + scale +
                            " size " + std::to_string(p.w) + "x" + std::to_string(p.h));
    }
    tokens_->trace_rows();
}

void show_window::make_back_buffer(int w, int h) {
    // Same size and a buffer already made: kept as it is, contents included.
    if (w == back_w_ && h == back_h_ && back_dc_) return;
    if (back_dc_) {
        // The first bitmap goes back into the DC before the old DIB is deleted, as a bitmap still
        // selected into a DC cannot be deleted.
        SelectObject(back_dc_, old_bitmap_);
        DeleteObject(back_bitmap_);
    } else {
        HDC screen = GetDC(window_);
        back_dc_ = CreateCompatibleDC(screen);
        ReleaseDC(window_, screen);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height makes the DIB top-down, so row y starts at back_bits_ + y * back_w_.
    info.bmiHeader.biHeight = -h;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    back_bitmap_ = CreateDIBSection(back_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A failed bitmap throws host_error; the DC is kept and back_bitmap_ is null.
    if (!back_bitmap_) throw host_error("cannot make a " + std::to_string(w) + " x " + std::to_string(h) +
                                        " picture for the window: " + windows_error_text());
    back_bits_ = static_cast<std::uint32_t*>(bits);
    old_bitmap_ = SelectObject(back_dc_, back_bitmap_);
    back_w_ = w, back_h_ = h;
}

// r is clamped to the back buffer first; an empty result draws nothing and invalidates nothing.
void show_window::compose(RECT r) {
    r.left = std::max<LONG>(r.left, 0), r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, back_w_), r.bottom = std::min<LONG>(r.bottom, back_h_);
    if (r.left >= r.right || r.top >= r.bottom) return;
    // GDI may batch drawing calls; the flush lets them land before the pixels are touched
    // directly, as draw_gauge does.
    GdiFlush();
    HRGN clip = CreateRectRgnIndirect(&r);
    SelectClipRgn(back_dc_, clip);
    const scene& s = panel_.shown();
    // A background bitmap or a non-zero colour means the scene's colour, cut to its low 24 bits,
    // is used; otherwise the window's grey.
    const COLORREF bg = s.background || s.background_color ? COLORREF(s.background_color & 0xFFFFFF)
                                                            : window_background;
    HBRUSH brush = CreateSolidBrush(bg);
    FillRect(back_dc_, &r, brush);
    DeleteObject(brush);
    if (s.background) {
        // The panel's own background bitmap, stretched over the scene.
        const image& img = *s.background;
        // The image's pixels packed as 0x00RRGGBB for a 32-bit DIB, its alpha dropped.
        std::vector<std::uint32_t> px(img.pixels.size());
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = std::uint32_t(img.pixels[i].b) | std::uint32_t(img.pixels[i].g) << 8 |
                    std::uint32_t(img.pixels[i].r) << 16;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, img.width, -img.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        SetStretchBltMode(back_dc_, HALFTONE);
        // Stretched to the scene's size at factor_, from the top-left corner; the clip region
        // keeps it within r.
        StretchDIBits(back_dc_, 0, 0, int(std::lround(s.width * factor_)), int(std::lround(s.height * factor_)),
                      0, 0, img.width, img.height, px.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    composed_.resize(s.gauges.size());
    for (std::size_t i = 0; i < s.gauges.size(); ++i) {
        const placed p = placement(int(i));
        // Gauges outside r are skipped and keep their composed_ version.
        if (p.x >= r.right || p.y >= r.bottom || p.x + p.w <= r.left || p.y + p.h <= r.top) continue;
        GdiFlush();
        draw_gauge(int(i), r);
        // Remembered so run_frame leaves this gauge alone until its picture changes again.
        composed_[i] = panel_.picture_version(int(i));
    }
    if (overlay_)
        for (std::size_t i = 0; i < s.gauges.size(); ++i) draw_overlay(int(i));
    SelectClipRgn(back_dc_, nullptr);
    DeleteObject(clip);
    GdiFlush();
    // FALSE: no background erase, since WM_PAINT copies the whole back buffer over it.
    InvalidateRect(window_, &r, FALSE);
    panel_.trace().line("draw frame " + std::to_string(panel_.frames()));
}

// Draws one gauge into the back buffer: straight pixel blending when the picture is the box's
// size, a halftone stretch otherwise.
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
        // Shows the gauge's label and the reason it is missing, wrapped and centred in its box.
        const std::string why = g.label + ": " + g.missing;
        DrawTextA(back_dc_, why.c_str(), -1, &r, DT_WORDBREAK | DT_CENTER | DT_VCENTER);
        return;
    }
    const PIXPOINT size = g.host->gauge_size();
    // Drawn at the whole scale that covers the box, then fitted to it.
    const int scale = std::clamp(int(std::ceil(std::max(double(p.w) / size.x, double(p.h) / size.y) - 1e-9)), 1, 16);
    const canvas* c = panel_.picture(gauge, scale);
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
        // Only the rows and columns inside both the box and clip are written.
        for (int y = y0; y < y1; ++y) {
            const rgba* from = &c->at(x0 - p.x, y - p.y);
            std::uint32_t* to = back_bits_ + std::size_t(y) * back_w_ + x0;
            for (int x = x0; x < x1; ++x, ++from, ++to) *to = over(*from, *to);
        }
        return;
    }
    // window_background is a COLORREF, 0x00BBGGRR; its red and blue bytes are swapped to match the
    // DIB's 0x00RRGGBB.
    const std::uint32_t under = (window_background & 0xFF) << 16 | (window_background & 0xFF00) |
                                (window_background >> 16 & 0xFF);
    std::vector<std::uint32_t> px(std::size_t(c->width) * c->height);
    // Here each picture pixel is blended over that fixed colour, before the stretch.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = over(c->pixels[i], under);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, c->width, -c->height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    SetStretchBltMode(back_dc_, HALFTONE);
    // Win32 asks for the brush origin to be set after choosing HALFTONE.
    SetBrushOrgEx(back_dc_, 0, 0, nullptr);
    StretchDIBits(back_dc_, p.x, p.y, p.w, p.h, 0, 0, c->width, c->height, px.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

// Outlines each child and parent mouse area of a loaded gauge, labelled with its 1-based place in
// the mouse list and its cursor's name.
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
        // An all-zero box stands for the whole gauge.
        if (b.x == 0 && b.y == 0 && b.w == 0 && b.h == 0) b = {0, 0, size.x, size.y};
        // Gauge pixels to window pixels by the box's size over the gauge's: with a 200-wide gauge
        // in a 300-wide box, x 50 lands 75 pixels in.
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
        // At least 120 pixels wide and unclipped, so the label fits over a small area.
        RECT text{x0 + 2, y0 + 1, std::max(x1, x0 + 120), y1};
        DrawTextA(back_dc_, label.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(back_dc_, old_font);
    SelectObject(back_dc_, old_brush);
}

// One panel frame, then the token panel's values, then composing only the union of boxes of gauges
// whose picture version moved.
void show_window::run_frame(double seconds) {
    panel_.frame(seconds);
    tokens_->refresh();
    // Only where a gauge has something new.
    RECT changed{back_w_, back_h_, 0, 0};
    const auto& gauges = panel_.shown().gauges;
    // Entries added here start at version 0.
    composed_.resize(gauges.size());
    for (std::size_t i = 0; i < gauges.size(); ++i) {
        if (composed_[i] == panel_.picture_version(int(i))) continue;
        const placed p = placement(int(i));
        changed.left = std::min<LONG>(changed.left, p.x), changed.top = std::min<LONG>(changed.top, p.y);
        changed.right = std::max<LONG>(changed.right, p.x + p.w);
        changed.bottom = std::max<LONG>(changed.bottom, p.y + p.h);
    }
    if (changed.left < changed.right) compose(changed);
}

// Follows the pointer: asks once for a leave message, traces the cursor whenever the cursor, gauge
// or area under it changes, restarts the tooltip delay on each real move, and feeds held() while a
// button is down.
void show_window::pointer_moved(POINT p) {
    const bool moved = p.x != pointer_.x || p.y != pointer_.y;
    pointer_ = p;
    if (!tracking_leave_) {
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, window_, 0};
        tracking_leave_ = TrackMouseEvent(&t);
    }
    live_panel::pointer at;
    // Outside the scene's area the panel is not asked; the default pointer has gauge -1 and the
    // normal cursor.
    if (in_area(p)) at = panel_.at(scene_point(p));
    const UINT32 cursor = at.gauge >= 0 ? at.cursor : CURSOR_NORMAL;
    if (!cursor_known_ || cursor != cursor_ || at.gauge != cursor_gauge_ || at.area != cursor_area_) {
        cursor_known_ = true;
        cursor_ = cursor, cursor_gauge_ = at.gauge, cursor_area_ = at.area;
        std::string line = std::string("cursor ") + cursor_name(cursor == CURSOR_NONE ? CURSOR_NORMAL : cursor);
        if (at.gauge >= 0) {
            line += " gauge " + std::to_string(at.gauge + 1);
            // Areas are traced 1-based as records.
            line += at.area >= 0 ? " record " + std::to_string(at.area + 1) : " no area";
        } else {
            line += " outside the gauges";
        }
        panel_.trace().line(line);
        SetCursor(cursor_for(cursor));
    }
    // The tooltip goes as soon as the point under the pointer has no tooltip or a different one.
    if (tooltip_shown_ && (!at.has_tooltip || at.tooltip != tooltip_text_)) hide_tooltip();
    if (moved) {
        // The tooltip waits for the pointer to rest.
        SetTimer(window_, hover_timer, hover_ms, nullptr);
    }
    if (buttons_down_) panel_.held(scene_point(p), now());
}

// Runs when the hover timer fires; the timer is killed at once so it fires once per rest. Nothing
// shows while a button is held, outside the area, or when this text is already showing.
void show_window::show_tooltip() {
    KillTimer(window_, hover_timer);
    if (!in_area(pointer_) || buttons_down_) return;
    const auto at = panel_.at(scene_point(pointer_));
    if (!at.has_tooltip || (tooltip_shown_ && at.tooltip == tooltip_text_)) return;
    tooltip_text_ = at.tooltip;
    tooltip_shown_ = true;
    panel_.trace().line("tooltip " + quoted(at.tooltip) + " gauge " + std::to_string(at.gauge + 1));
    if (!tooltip_) return;
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = window_;
    // Points into the member string, which stays alive while the tooltip shows it.
    tool.lpszText = tooltip_text_.data();
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    POINT screen = pointer_;
    ClientToScreen(window_, &screen);
    // Placed 12 pixels right of and 20 below the pointer, in screen coordinates.
    SendMessageA(tooltip_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x + 12, screen.y + 20));
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void show_window::hide_tooltip() {
    if (!tooltip_shown_) return;
    tooltip_shown_ = false;
    panel_.trace().line("tooltip hidden");
    if (!tooltip_) return;
    TTTOOLINFOA tool{};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.hwnd = window_;
    SendMessageA(tooltip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

// A press outside the area, or while another button is down, only takes focus and hides the
// tooltip. Capture makes sure the release arrives even off the window.
void show_window::press(POINT p, mouse_button b) {
    SetFocus(window_);
    hide_tooltip();
    if (buttons_down_ || !in_area(p)) return;
    buttons_down_ = 1;
    held_button_ = b;
    SetCapture(window_);
    panel_.press(scene_point(p), b, now());
    // After the press, so next_repeat_ms reflects the hold it just began.
    schedule_repeat();
}

// Only the button that started the hold ends it; others are ignored.
void show_window::release(POINT p, mouse_button b) {
    if (!buttons_down_ || b != held_button_) return;
    buttons_down_ = 0;
    KillTimer(window_, repeat_timer);
    ReleaseCapture();
    panel_.release(scene_point(p), b, now());
}

// Sets the repeat timer for the panel's next due time, at least 1 ms ahead: due 1250 at now 1100
// waits 150 ms; a time already past waits 1 ms. No time due, no timer.
void show_window::schedule_repeat() {
    const auto due = panel_.next_repeat_ms();
    if (!due) return;
    // Signed, so a time already past gives a negative wait rather than a huge unsigned one.
    const long wait = long(*due) - long(now());
    SetTimer(window_, repeat_timer, UINT(std::max(1L, wait)), nullptr);
}

void show_window::key(unsigned vk) {
    const show_key* k = show_key_for(vk);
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
        // Restarted on both pause and resume, so the first frame after resuming does not count the
        // paused time.
        last_frame_ = now();
        break;
    case show_action::step:
        // Step does nothing unless paused; then it runs exactly one frame of 1/rate seconds.
        if (!paused_) break;
        panel_.trace().line("step");
        run_frame(1.0 / options_.rate);
        break;
    case show_action::close: DestroyWindow(window_); break;
    }
}

// Saves the back buffer, overlay included, as the first show-NNN.png not already in the current
// directory; a write failure is traced, not thrown.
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
        // 0x00RRGGBB unpacked into red, green, blue, fully opaque.
        c.pixels[i] = {std::uint8_t(b >> 16), std::uint8_t(b >> 8), std::uint8_t(b), 255};
    }
    try {
        write_png(c, name);
        panel_.trace().line("screenshot " + name);
    } catch (const host_error& e) {
        panel_.trace().line(std::string("screenshot failed: ") + e.what());
    }
}

LRESULT show_window::handle(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
    if (!window_) window_ = w;
    // Coordinates go through short so points left of or above the client area, seen while the
    // mouse is captured, stay negative.
    auto client_point = [&] { return POINT{short(LOWORD(lparam)), short(HIWORD(lparam))}; };
    switch (message) {
    case WM_SIZE:
        // A minimized window has a zero client area; the last layout is kept.
        if (tokens_ && wparam != SIZE_MINIMIZED) layout();
        return 0;
    case WM_MOVE:
        if (tokens_) trace_placement();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window_, &ps);
        // The whole back buffer is copied; BeginPaint's clip keeps it to what needs painting.
        if (back_dc_) BitBlt(dc, 0, 0, back_w_, back_h_, back_dc_, 0, 0, SRCCOPY);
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
        // Inside the scene's area, the cursor last chosen by pointer_moved; in the rest of the
        // client area, the arrow; outside it, the default handling.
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
        // When the pointer is over the window again, the leave is treated as a move and tracking
        // is asked for anew.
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
        // Capture taken away while a button is held, by another window or the system, counts as a
        // release at the last known point.
        if (buttons_down_ && reinterpret_cast<HWND>(lparam) != window_) release(pointer_, held_button_);
        return 0;
    case WM_MOUSEWHEEL: {
        // Wheel points come in screen coordinates, unlike the other mouse messages.
        POINT p{short(LOWORD(lparam)), short(HIWORD(lparam))};  // screen
        ScreenToClient(window_, &p);
        // Whole clicks only: a delta under WHEEL_DELTA, as from fine-grained wheels, gives 0.
        if (in_area(p)) panel_.wheel(scene_point(p), GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA);
        return 0;
    }
    case WM_TIMER:
        switch (wparam) {
        case frame_timer: {
            if (paused_) return 0;
            const unsigned long t = now();
            // Unsigned subtraction keeps the gap right across GetTickCount's wrap.
            const double seconds = (t - last_frame_) / 1000.0;
            last_frame_ = t;
            run_frame(seconds);
            return 0;
        }
        case watch_timer:
            // After a reload, or a failed one, the whole window is composed again.
            if (panel_.check_files()) compose();
            return 0;
        case repeat_timer: {
            // The pointer is read now, as the timer carries no position.
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(window_, &p);
            panel_.held(scene_point(p), now());
            schedule_repeat();
            return 0;
        }
        case hover_timer: show_tooltip(); return 0;
        }
        return 0;
    case WM_KEYDOWN: key(unsigned(wparam)); return 0;
    case WM_HSCROLL:
        if (tokens_ && tokens_->on_scroll(reinterpret_cast<HWND>(lparam))) return 0;
        break;
    case WM_COMMAND:
        if (tokens_ && tokens_->on_command(wparam, lparam)) return 0;
        break;
    case WM_DESTROY:
        // Timers are stopped before the window goes, and the quit message ends run_show_window's
        // loop.
        KillTimer(window_, frame_timer);
        KillTimer(window_, watch_timer);
        KillTimer(window_, repeat_timer);
        KillTimer(window_, hover_timer);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window_, message, wparam, lparam);
}

}  // namespace

// Runs the window until it closes: GetMessageA returns 0 on WM_QUIT and -1 on failure, and either
// ends the loop. The panel is then closed, writing its last texts and recording.
void run_show_window(live_panel& panel, const show_window_options& options) {
    show_window w(panel, options);
    w.open();
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    panel.trace().line("window closed");
    panel.close();
}

}  // namespace gauge_host
