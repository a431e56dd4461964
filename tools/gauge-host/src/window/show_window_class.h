// The live window's class, shared by the files that make it up: the
// window and its messages (show_window.cpp), its picture (show_paint.cpp)
// and the pointer over it (show_mouse.cpp).
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "edit/panel_document.h"
#include "window/show_keys.h"
#include "window/show_window.h"
#include "window/token_panel.h"

namespace gauge_host {

// The window's timers: panel frames, the watch on module files, the
// repeats of a held area, the rest before a tooltip, a note in the title.
inline constexpr UINT_PTR frame_timer = 1, watch_timer = 2, repeat_timer = 3, hover_timer = 4, note_timer = 5;
inline constexpr UINT watch_every_ms = 500;
inline constexpr UINT hover_ms = 400;
inline constexpr UINT note_ms = 2000;
inline constexpr COLORREF window_background = RGB(48, 48, 48);
inline constexpr COLORREF overlay_area = RGB(255, 0, 255), overlay_group = RGB(0, 255, 255);
// Editing: every gauge box outlined, the selected one brighter with its
// sizing corner.
inline constexpr COLORREF layout_box = RGB(255, 200, 0), layout_selected = RGB(0, 255, 255);
inline constexpr int corner_px = 8;
// On a screen, the band along a window's edges that moves the window, and
// its colour while editing.
inline constexpr int window_band_px = 6;
inline constexpr COLORREF layout_window = RGB(255, 90, 200);
inline const wchar_t* const window_class = L"gauge-host show";

std::string windows_error_text();

class show_window {
public:
    show_window(live_panel& panel, const show_window_options& options)
        : panel_(panel), options_(options) {}
    ~show_window() {
        if (back_dc_) DeleteDC(back_dc_);
        if (back_bitmap_) DeleteObject(back_bitmap_);
    }

    void open();
    // A key for the window's own keys, wherever the focus is: true when
    // taken.
    bool key_message(const MSG& m);
    // The wheel, wherever the focus is: true when taken.
    bool wheel_message(const MSG& m);
    // A failure while a message was handled: the loop ends and tells it.
    void fail(std::exception_ptr e);
    std::exception_ptr failure() const { return failure_; }
    // A frame that failed (a module that broke a rule while updating):
    // the window stays, saying why in its title, and is told when it
    // closes.
    std::exception_ptr stopped() const { return stopped_; }
    // Called in a catch block: its exception is the one told.
    void stop(const std::string& why);
    LRESULT handle(HWND w, UINT message, WPARAM wparam, LPARAM lparam);

private:
    void layout();
    void trace_placement();
    void make_back_buffer(int w, int h);
    // Draws the window's picture anew within r (all of it by default) and
    // has the window show it.
    // Draws the scene again within r into the window's picture.
    void paint_area(RECT r);
    // One frame drawn: the whole window, or only the given areas.
    void compose() { compose({RECT{0, 0, back_w_, back_h_}}); }
    void compose(const std::vector<RECT>& areas);
    // Every gauge's mouse areas outlined, each labelled where no other
    // label is.
    void draw_overlay();
    bool in_area(POINT p) const { return p.x >= 0 && p.y >= 0 && p.x < area_w_ && p.y < area_h_; }
    static PIXPOINT output_point(POINT p) { return {SINT32(p.x), SINT32(p.y)}; }
    void run_frame(double seconds);
    void pointer_moved(POINT p);
    void show_tooltip();
    void hide_tooltip();
    void press(POINT p, mouse_button b);
    void release(POINT p, mouse_button b);
    void schedule_repeat();
    void key(unsigned vk);
    static bool shift_held();
    // Opens or closes the screen window at that place in [Window Titles].
    void toggle_window(int toggle);
    void close();
    void screenshot();

    // Editing the panel.cfg's layout (show_edit.cpp).
    void switch_editing();
    void edit_action(const show_key& k);
    void edit_press(POINT p);
    void edit_pointer(POINT p);
    void edit_release(POINT p);
    void select(int gauge);
    void nudge(int dx, int dy);
    void save_panel();
    void reload_panel();
    // Every gauge box outlined with its line's key.
    void draw_layout();
    // The title: what is shown, whether editing, '*' while unsaved, why
    // the last reload, save or read did not happen, and for a moment what
    // a key just did (note).
    void show_title();
    // Whether the window may close: asks once where changes are unsaved.
    bool may_close();
    // The gauge whose sizing corner is under p, or -1.
    int corner_at(POINT p) const;
    // On a screen: the window whose edge band (move) or lower-right corner
    // (size) is under p, or -1.
    int window_grip_at(POINT p, bool& corner) const;
    // Where a screen window stands now, in fractions of the screen.
    window_layout window_layout_now(int shown_window) const;
    // Output pixels as whole units of the window's space.
    int window_units(long output, bool across) const;
    void note(const std::string& what);
    unsigned long now() const { return GetTickCount(); }

    live_panel& panel_;
    show_window_options options_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::unique_ptr<token_panel> tokens_;
    double factor_ = 1;  // window pixels per scene pixel
    canvas composed_;    // the one compositor's picture of the scene at factor_
    int area_w_ = 1, area_h_ = 1;
    HDC back_dc_ = nullptr;
    HBITMAP back_bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    std::uint32_t* back_bits_ = nullptr;
    int back_w_ = 0, back_h_ = 0;
    bool overlay_ = false, paused_ = false;
    unsigned long last_frame_ = 0;
    unsigned long tokens_shown_ = 0;
    static constexpr unsigned long token_refresh_ms = 200;
    // The pointer as last traced.
    bool cursor_known_ = false;
    UINT32 cursor_ = CURSOR_NONE;
    int cursor_gauge_ = -1, cursor_area_ = -1;
    POINT pointer_{-1, -1};
    bool tracking_leave_ = false;
    bool tooltip_shown_ = false;
    std::string tooltip_text_;
    std::wstring tooltip_wide_;  // what the tooltip control shows
    std::string note_;
    std::vector<unsigned long> shown_versions_;  // each gauge's picture version on the screen
    int buttons_down_ = 0;
    mouse_button held_button_ = mouse_button::left;
    std::exception_ptr failure_;
    std::exception_ptr stopped_;
    std::string stopped_why_;
    // Editing.
    int selected_ = -1, edit_hover_ = -1;
    enum class drag_kind { none, move, size, move_window, size_window } drag_ = drag_kind::none;
    int drag_window_ = -1;  // the screen window dragged
    window_layout drag_layout_start_, drag_layout_now_;
    POINT drag_from_{0, 0};
    line_box drag_start_, drag_now_;
    PIXBOX drag_box_{0, 0, 0, 0};  // the gauge's box in the window's space when the drag began
    LPCSTR edit_cursor_ = IDC_ARROW;
    std::string edit_problem_;
};

}  // namespace gauge_host
