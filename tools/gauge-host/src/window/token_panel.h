// The token panel beside the gauges: a row for every token the shown
// gauges read, with its name where the host's vocabulary knows it, its
// live value, a slider over a sensible range and an edit box (Enter sets).
// Where the window is lower than the rows, they scroll: a scroll bar, and
// the wheel over them.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "session/live_panel.h"

namespace gauge_host {

struct token_description {
    ID32 token = 0;
    std::string name;  // empty where the vocabulary does not know it
    double low = 0, high = 1;
};

// The name from the vocabulary, and the range from what the gauges do
// with the token: a needle's calibration, a strip's range, an icon's
// count; the vocabulary's range where the gauges give none.
token_description describe_token(ID32 token, const scene& s);

class token_panel {
public:
    static constexpr int width = 300;

    // toggle_window: a window's check box was clicked (its place in
    // [Window Titles]).
    token_panel(HWND parent, live_panel& panel, std::function<void(int)> toggle_window);
    ~token_panel();
    // All the rows' height.
    int height() const;
    // At x, y of the parent, height high: a scroll bar where the rows need
    // more.
    void place(int x, int y, int height);
    // Whether a screen point is over the panel.
    bool holds(POINT screen) const;
    // The wheel over the panel: clicks notches, up positive.
    void wheel(int clicks);
    // The light and the live values into the rows, where they changed.
    void refresh();
    // From the parent's window procedure; true where it was a row's.
    bool on_scroll(HWND control);
    bool on_command(WPARAM wparam, LPARAM lparam);
    // Each row's edit box and slider in screen pixels, and the scroll
    // bar's range, for --trace.
    void trace_rows();

private:
    struct row {
        token_description what;
        HWND label = nullptr, value = nullptr, slider = nullptr, edit = nullptr;
        double shown = 0;
        bool ever_shown = false;
        // The user has typed into the edit box since it last showed the
        // value: only then does leaving it or Enter set the token.
        bool typed = false;
    };
    void set_from_edit(row& r);
    void scroll_to(int position);
    void place_rows();
    static LRESULT CALLBACK edit_proc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK list_proc(HWND, UINT, WPARAM, LPARAM);

    HWND parent_;
    live_panel& panel_;
    HWND list_ = nullptr;  // holds the rows, and scrolls them
    std::vector<row> rows_;
    HFONT font_ = nullptr;
    HWND light_ = nullptr;  // which light the panel is seen in
    // On a screen: a check box per window, open or closed.
    struct window_box {
        int window = 0;  // in the scene's windows
        HWND box = nullptr;
    };
    std::vector<window_box> windows_;
    std::function<void(int)> toggle_window_;
    int visible_ = 0;       // the list's height
    int scrolled_ = 0;      // how far down the rows are scrolled
    bool writing_ = false;  // the panel itself writes an edit box
};

}  // namespace gauge_host
