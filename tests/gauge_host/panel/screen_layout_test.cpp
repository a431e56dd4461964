// Where the simulator puts a panel's windows on its screen. Each row is a
// second window beside a main window of size_mm=1024,768, and the
// rectangle it must get on two screens, worked out by hand from the
// layout rules (share of the screen from size_mm against the main
// window's, window_size_ratio, window_size, window_pos, the position
// grid), each edge rounded on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_cfg.h"
#include "panel/screen_layout.h"

using gauge_host::panel_cfg;
using gauge_host::screen_window;

namespace {

// One layout run's result; the warnings vector is filled in turn by parsing, listing and laying
// out, so a test sees every step's warnings in one list.
struct laid_out {
    std::vector<screen_window> windows;  // stacking order
    std::vector<std::string> warnings;
    panel_cfg cfg;
};

// The panel's screen windows laid out, each window's space its size_mm.
laid_out lay_out(const std::string& text) {
    laid_out out;
    // The file name given here is what each warning begins with, as in 'panel.cfg:9:' in the rows
    // below.
    out.cfg = gauge_host::parse_panel_cfg(text, "panel.cfg", out.warnings);
    std::vector<screen_window> listed = gauge_host::screen_windows(out.cfg, out.warnings);
    // Each window's space is its size_mm, or 1 on an axis it leaves out, so a window with no
    // size_mm still gets a 1x1 space; the comma sets both in one statement.
    for (screen_window& w : listed) w.space_w = w.window->size_w.value_or(1), w.space_h = w.window->size_h.value_or(1);
    // The windows come back in stacking order, the bottom one first.
    out.windows = gauge_host::lay_out_screen(out.cfg, listed, out.warnings);
    return out;
}

// Writes a box as 'x,y wxh', the form the rows' expected rectangles use.
std::string box_text(const PIXBOX& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" + std::to_string(b.h);
}

struct layout_row {
    const char* name;
    const char* keys;         // Window01's keys
    const char* at_1280x1024;  // its rectangle: "x,y wxh"
    const char* at_1024x768;
    const char* warning;  // a part of the one warning it gets; "" for none
};

// Worked for the first row at 1280x1024: the width is 1280*200/1024 = 250 and the height
// 1024*200/768 = 266.67. Lower centre puts x at (1280-250)/2 = 515 and the top at 1024-266.67 =
// 757.33, which rounds to 757; the bottom is 1024, so h is 267. With window_pos=0.1,0.2 the top is
// 204.8, rounding to 205, and the bottom is 471.47, rounding to 471, so h is 266. Rounding each
// edge on its own is why the same window is 267 or 266 high.
const layout_row rows[] = {
    // 200/1024 of the width, 200/768 of the height, lower centre.
    {"share_of_main_window", "size_mm=200,200", "515,757 250x267", "412,568 200x200", ""},
    {"ratio_doubles_the_share", "size_mm=200,200\nwindow_size_ratio=2.0", "390,491 500x533", "312,368 400x400", ""},
    {"ratio_spelt_windowsize", "size_mm=200,200\nwindowsize_ratio=2", "390,491 500x533", "312,368 400x400", ""},
    {"window_size_over_size_mm", "size_mm=200,200\nwindow_size=0.5,0.25", "320,768 640x256", "256,576 512x192", ""},
    {"window_size_ignores_ratio", "size_mm=200,200\nwindow_size=0.5,0.25\nwindow_size_ratio=3",
     "320,768 640x256", "256,576 512x192", ""},
    {"window_pos_places_top_left", "size_mm=200,200\nwindow_pos=0.1,0.2", "128,205 250x266", "102,154 200x200", ""},
    {"window_pos_keeps_the_ratio", "size_mm=200,200\nwindowsize_ratio=2\nwindow_pos=0.1,0.2", "128,205 500x533",
     "102,154 400x400", ""},
    {"window_pos_x_alone_is_the_top", "size_mm=200,200\nwindow_pos=0.3", "384,0 250x267", "307,0 200x200", ""},
    {"position_0_upper_left", "size_mm=512,384\nposition=0", "0,0 640x512", "0,0 512x384", ""},
    {"position_1_upper_centre", "size_mm=512,384\nposition=1", "320,0 640x512", "256,0 512x384", ""},
    {"position_2_upper_right", "size_mm=512,384\nposition=2", "640,0 640x512", "512,0 512x384", ""},
    {"position_3_middle_left", "size_mm=512,384\nposition=3", "0,256 640x512", "0,192 512x384", ""},
    {"position_4_centre", "size_mm=512,384\nposition=4", "320,256 640x512", "256,192 512x384", ""},
    {"position_5_middle_right", "size_mm=512,384\nposition=5", "640,256 640x512", "512,192 512x384", ""},
    {"position_6_lower_left", "size_mm=512,384\nposition=6", "0,512 640x512", "0,384 512x384", ""},
    {"position_7_lower_centre", "size_mm=512,384\nposition=7", "320,512 640x512", "256,384 512x384", ""},
    {"position_8_lower_right", "size_mm=512,384\nposition=8", "640,512 640x512", "512,384 512x384", ""},
    // The odd ones: drawn as the simulator most plausibly does, with one
    // warning naming the line.
    {"larger_than_the_screen", "size_mm=2048,1536", "0,0 2560x2048", "0,0 2048x1536",
     "panel.cfg:9: [Window01] covers 200% x 200% of the screen"},
    {"window_pos_off_the_screen", "size_mm=512,384\nwindow_pos=0.9,0.9", "640,512 640x512", "512,384 512x384",
     "panel.cfg:10: [Window01] window_pos 0.9,0.9 puts the window off the screen: moved to 0.5,0.5"},
    {"window_pos_before_the_screen", "size_mm=512,384\nwindow_pos=-0.2,0", "0,0 640x512", "0,0 512x384",
     "panel.cfg:10: [Window01] window_pos -0.2,0 puts the window off the screen"},
    {"window_size_of_no_area", "size_mm=512,384\nwindow_size=0,0.5", "320,512 640x512", "256,384 512x384",
     "panel.cfg:10: [Window01] window_size 0,0.5 gives no area: the size follows size_mm"},
    {"position_and_window_pos", "size_mm=512,384\nposition=0\nwindow_pos=0.25,0.25", "320,256 640x512",
     "256,192 512x384", "panel.cfg:10: [Window01] position=0 is overridden by window_pos (line 11)"},
};

// Without position or window_pos a window sits at the lower centre, the same place position=7
// gives. Position n takes column n%3 and row n/3, each at the left, centre or right and the top,
// middle or bottom. For position=4 at 1280x1024, a 640x512 window lands at (1280-640)/2 = 320 and
// (1024-512)/2 = 256.
TEST(screen_layout, each_window_gets_the_rectangle_worked_out_by_hand) {
    for (const layout_row& row : rows) {
        SCOPED_TRACE(row.name);
        const laid_out l = lay_out(std::string("[Window Titles]\nWindow00=Main\nWindow01=Second\n\n"
                                               "[Window00]\nsize_mm=1024,768\n\n[Window01]\n") +
                                   row.keys + "\n");
        ASSERT_EQ(l.windows.size(), 2u);
        const screen_window& main = l.windows[0];
        const screen_window& second = l.windows[1];
        // The main window's size_mm is what every share is taken against, so it fills each screen.
        EXPECT_EQ(box_text(gauge_host::screen_pixels(main.box, 1280, 1024)), "0,0 1280x1024");
        // The same box gives both screens' rectangles: screen_pixels turns it into pixels for the
        // width and height passed.
        EXPECT_EQ(box_text(gauge_host::screen_pixels(second.box, 1280, 1024)), row.at_1280x1024);
        EXPECT_EQ(box_text(gauge_host::screen_pixels(second.box, 1024, 768)), row.at_1024x768);
        if (*row.warning) {
            // Exactly one warning is allowed, so a row's odd key must not also set off a second
            // warning.
            ASSERT_EQ(l.warnings.size(), 1u);
            EXPECT_NE(l.warnings[0].find(row.warning), std::string::npos) << l.warnings[0];
        } else {
            // front() is evaluated only when the expectation fails, that is when the list is not
            // empty, because the streamed message is built only on failure.
            EXPECT_TRUE(l.warnings.empty()) << l.warnings.front();
        }
    }
}

// Which windows there are, which are open at start and how they stack.
struct windows_row {
    const char* name;
    const char* panel;
    const char* stacked;  // section names from the bottom, each with + open or - closed
    const char* warning;  // a part of the one warning; "" for none
};

const windows_row window_rows[] = {
    {"titles_make_the_windows",
     "[Window Titles]\nWindow00=Main\nWindow01=Radio\n[Window00]\nsize_mm=10\n[Window01]\nsize_mm=5\nvisible=0\n",
     "Window00+ Window01-", ""},
    {"higher_zorder_on_top",
     "[Window Titles]\nWindow00=Main\nWindow01=Radio\nWindow02=GPS\n[Window00]\nzorder=5\n[Window01]\n[Window02]\nzorder=-1\n",
     "Window02+ Window01+ Window00+", ""},
    {"a_section_without_a_title_is_no_window",
     "[Window Titles]\nWindow00=Main\n[Window00]\n[Window01]\nsize_mm=5\n", "Window00+",
     "panel.cfg:4: [Window01] is not named in [Window Titles]"},
    {"a_gap_ends_the_windows",
     "[Window Titles]\nWindow00=Main\nWindow02=GPS\n[Window00]\n[Window02]\n", "Window00+",
     "panel.cfg:3: Window02 comes after a gap in [Window Titles] (no Window01)"},
    {"a_title_without_a_section",
     "[Window Titles]\nWindow00=Main\nWindow01=Radio\n[Window00]\n", "Window00+",
     "panel.cfg:3: [Window Titles] names Window01 but there is no [Window01] section"},
    {"a_virtual_cockpit_is_not_on_the_screen",
     "[Window Titles]\nWindow00=Main\n[Window00]\n[Vcockpit01]\nsize_mm=512,512\n", "Window00+", ""},
    {"no_titles_no_windows", "[Window00]\nsize_mm=10\n", "",
     "panel.cfg:1: no [Window Titles] section: the simulator makes no screen window"},
    {"only_a_virtual_cockpit", "[Vcockpit01]\nsize_mm=512,512\n", "",
     "no 2D window: the screen is the outside view alone"},
};

TEST(screen_layout, titles_make_the_windows_visible_opens_them_and_zorder_stacks_them) {
    for (const windows_row& row : window_rows) {
        SCOPED_TRACE(row.name);
        const laid_out l = lay_out(row.panel);
        std::string stacked;
        for (const screen_window& w : l.windows)
            stacked += (stacked.empty() ? "" : " ") + w.window->section + (w.shown ? "+" : "-");
        EXPECT_EQ(stacked, row.stacked);
        if (*row.warning) {
            // Here other warnings may come along, so it is enough that one of them holds the
            // expected part.
            ASSERT_FALSE(l.warnings.empty());
            bool found = false;
            for (const auto& w : l.warnings) found = found || w.find(row.warning) != std::string::npos;
            EXPECT_TRUE(found) << l.warnings.front();
        } else {
            EXPECT_TRUE(l.warnings.empty()) << l.warnings.front();
        }
    }
}

}  // namespace
