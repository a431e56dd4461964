// `gauge-host panel` as users run it: help, the listing of the example
// panel, a picture per window, the errors, and a script clicking at
// window pixels on gauges drawn at other than their own size.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "panel_test_support.h"
#include "program.h"

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

const std::string example_cfg = std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.cfg";
const std::string dist = GAUGE_DIST_DIR;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void expect_in(const std::string& text, const std::vector<std::string>& wanted) {
    for (const auto& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "wanted \"" << w << "\" in:\n" << text;
}

TEST(panel_command, every_panel_command_explains_itself_and_misuse_is_status_2) {
    const struct {
        std::string args;
        DWORD status;
        bool on_err;
        std::string says;
    } rows[] = {
        {"--help", 0, false, "panel list|render|run PANEL.cfg"},
        {"panel --help", 0, false, "gauge-host panel render PANEL.cfg [--window N | --vc N | --screen WxH]"},
        {"panel list --help", 0, false, "missing (with why)"},
        {"panel render --help", 0, false, "--scale S           output pixels per window pixel"},
        {"panel run --help", 0, false, "press and release BUTTON at window pixel X, Y"},
        {"panel run --help", 0, false, "65879 heading select up"},
        {"panel", 2, true, "usage: gauge-host panel COMMAND"},
        {"panel paint x.cfg", 2, true, "unknown command 'paint'"},
        {"panel render x.cfg", 2, true, "gauge-host panel render: -o FILE.png missing"},
        {"panel list x.cfg --scale 2", 2, true, "unknown option --scale"},
        {"panel render x.cfg --window two -o x.png", 2, true, "--window two: expected a window number"},
        {"panel run x.cfg", 2, true, "expected PANEL.cfg SCRIPT"},
        {"panel render x.cfg --screen 1280 -o x.png", 2, true, "--screen 1280: expected WxH, e.g. 1280x1024"},
        {"panel render x.cfg --screen 8x8 -o x.png", 2, true, "--screen 8x8: expected WxH"},
        {"panel list x.cfg --screen 800x600 --window 1", 2, true, "unknown option --window"},
        {"panel render x.cfg --screen 800x600 --window 1 -o x.png", 2, true,
         "--screen shows every window: leave out --window and --vc"},
        {"render x.gau --screen 800x600 -o x.png", 2, true, "unknown option --screen"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const program_result r = run_program(row.args);
        EXPECT_EQ(r.status, row.status) << r.err;
        expect_in(row.on_err ? r.err : r.out, {row.says});
    }
}

TEST(panel_command, list_shows_every_window_and_gauge_found_or_missing_with_why) {
    const program_result r = run_program("panel list " + in_quotes(example_cfg) + " --gauges " + in_quotes(dist));
    EXPECT_EQ(r.status, 0u) << "missing gauges are normal: " << r.err;
    expect_in(r.out, {
        "[Window00] line 9: title \"Main Panel\", 800 x 450, background panel.bmp, visible at start, ident MAIN_PANEL",
        // The module named as the user named its folder, never as Z:\ or
        // another form of their path.
        "line 18: gauge00 Aquilo!Aquilo, box 70, 150, 146 x 179: found " + dist + "/Aquilo.gau\n",
        "line 19: gauge01 Cisterna_L!Cisterna_L, box 270, 160, 150 x 150: found ",
        "line 22: gauge03 Orologio!Orologio, box 630, 175, 120 x 120: missing: no module Orologio.gau or "
        "Orologio.dll beside the panel or in a --gauges folder",
        "4 gauges found, 1 missing",
    });
}

TEST(panel_command, render_without_a_window_writes_each_into_its_own_file) {
    temp_dir out("render");
    const std::string cfg = panels_dir() + "/window_quirks.cfg";
    const program_result r = run_program("panel render " + in_quotes(cfg) + " -o " + in_quotes(out.path + "\\w.png"));
    EXPECT_EQ(r.status, 0u) << r.err;
    for (const char* name : {"w-00.png", "w-01.png", "w-02.png", "w-vc01.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(file_exists(out.path + "\\" + name)) << r.out;
        expect_in(r.out, {out.path + "\\" + name + ": ["});
    }
    // The bitmaps are not there: the windows are drawn all the same.
    expect_in(r.err, {"warning: " + cfg + ":7: background main.bmp is not beside the panel file"});
    expect_in(r.out, {"w-01.png: [Window01] 300 x 200, 0 gauges, 0 missing"});
}

// A panel of one window is drawn into the very file named.
TEST(panel_command, render_of_a_panel_of_one_window_writes_the_file_named) {
    temp_dir out("render_one");
    const std::string cfg = out.put("panel.cfg", "[Window00]\nsize_mm=40,30\n");
    const program_result r = run_program("panel render " + in_quotes(cfg) + " -o " + in_quotes(out.path + "\\view.png"));
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_TRUE(file_exists(out.path + "\\view.png")) << r.out;
    EXPECT_FALSE(file_exists(out.path + "\\view-00.png")) << r.out;
    expect_in(r.out, {out.path + "\\view.png: [Window00] 40 x 30, 0 gauges, 0 missing"});
}

TEST(panel_command, an_unreadable_panel_or_an_absent_window_is_status_1_naming_it) {
    temp_dir out("errors");
    const std::string none = panels_dir() + "/no_such_panel.cfg";
    const std::string picture = out.path + "\\x.png";
    const struct {
        std::string args, says;
    } rows[] = {
        {"panel list " + in_quotes(none), none + ": no such file"},
        {"panel render " + in_quotes(example_cfg) + " --window 9 -o " + in_quotes(picture),
         example_cfg + ": has no [Window09] section"},
        {"panel render " + in_quotes(example_cfg) + " --vc 0 -o " + in_quotes(picture),
         example_cfg + ": has no [Vcockpit00] section"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const program_result r = run_program(row.args);
        EXPECT_EQ(r.status, 1u);
        expect_in(r.err, {"gauge-host: " + row.says});
    }
    EXPECT_FALSE(file_exists(picture));
}

// Two copies of the fixture panel (64 x 48), one drawn at twice its size
// and one at half: each click lands on the gauge under the point, at the
// gauge pixel it maps to, and the event it raises comes from that module.
TEST(panel_command, a_click_at_window_pixels_reaches_the_right_gauge_at_the_right_gauge_pixel) {
    temp_dir gauges("clicks");
    gauges.copy(fixture_path("fixture_panel"), "Big.gau");
    gauges.copy(fixture_path("fixture_panel"), "Small.gau");
    temp_dir scripts("click_script");
    const std::string script = scripts.put("clicks.txt",
                                           "set 4 7\n"
                                           "click 20 30\n"
                                           "click 80 60\n"
                                           "click 205 7\n"
                                           "click 320 120\n"
                                           "click 399 199\n"
                                           "hover 205 7\n"
                                           "frame\n"
                                           "texts\n");
    const program_result r = run_program("panel run " + in_quotes(panels_dir() + "/clicks.cfg") + " " + in_quotes(script) +
                                         " --gauges " + in_quotes(gauges.path));
    EXPECT_EQ(r.status, 0u) << r.err;
    expect_in(r.out, {
        // Twice the size: window (20, 30) is gauge (10, 15), in the first area.
        "2: click (20, 30) left: gauge00=Big!fixture_panel at gauge pixel (10, 15), mouse record 3, 1 call",
        "2: event 589827 (0x90003) value 655375 from Big.gau",  // 10 << 16 | 15
        // Gauge (40, 30) is in the second area, 24, 18 from its corner.
        "3: click (80, 60) left: gauge00=Big!fixture_panel at gauge pixel (40, 30), mouse record 4, 1 call",
        "3: event 589828 (0x90004) value 1572882 from Big.gau",  // 24 << 16 | 18
        // Half the size: window (205, 7) is gauge (11, 15).
        "4: click (205, 7) left: gauge01=Small!fixture_panel at gauge pixel (11, 15), mouse record 3, 1 call",
        "4: event 589827 (0x90003) value 720911 from Small.gau",  // 11 << 16 | 15
        "5: click (320, 120) left: gauge02=Elsewhere!Clock is missing, nothing called",
        "6: click (399, 199) left: no gauge",
        "7: at (205, 7) gauge01=Small!fixture_panel at gauge pixel (11, 15) cursor hand, mouse record 3, "
        "tooltip \"Needle 0.0, icon 0\"",
        // One token for the window: both gauges read it.
        "9: gauge00=Big!fixture_panel element #5 text \"7\"",
        "9: gauge01=Small!fixture_panel element #5 text \"7\"",
    });
    EXPECT_EQ(r.out.find("4: event 589827 (0x90003) value 720911 from Big.gau"), std::string::npos);
}

// A module found is named as the user would name it: the folder as
// typed, joined with the separator the user types, nothing for the
// current folder.
TEST(panel_command, list_names_each_module_found_with_the_folder_as_typed) {
    temp_dir dir("as_typed");
    dir.copy(dist_path("Aquilo.gau"), "Aquilo.gau");
    dir.copy(dist_path("Cisterna_L.gau"), "dist\\sub\\Cisterna_L.gau");
    dir.copy(dist_path("Cisterna_L.gau"), "dist\\Cisterna_L.gau");
    dir.put("panel.cfg", "[Window00]\ngauge00=Aquilo!Aquilo, 0, 0\ngauge01=Cisterna_L!Cisterna_L, 0, 200\n");
    dir.put("panels\\panel.cfg", "[Window00]\ngauge00=Cisterna_L!Cisterna_L, 0, 0\n");
    const struct {
        const char* name;
        std::string args;
        std::string found;
    } rows[] = {
        {"a panel in the current folder", "panel list panel.cfg --gauges dist/sub", ": found Aquilo.gau\n"},
        {"a --gauges folder with no separator, after the panel's /", "panel list panels/panel.cfg --gauges dist",
         ": found dist/Cisterna_L.gau\n"},
        {"a --gauges folder with no separator, after the panel's \\", "panel list panels\\panel.cfg --gauges dist",
         ": found dist\\Cisterna_L.gau\n"},
        {"a --gauges folder typed with /", "panel list panel.cfg --gauges dist/sub", ": found dist/sub/Cisterna_L.gau\n"},
        {"a --gauges folder typed with \\", "panel list panel.cfg --gauges dist\\sub",
         ": found dist\\sub\\Cisterna_L.gau\n"},
        {"a panel in a folder typed with /, its module beside it", "panel list panels/../panel.cfg",
         ": found panels/../Aquilo.gau\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const program_result r = run_program(row.args, {}, dir.path);
        EXPECT_EQ(r.status, 0u) << r.err;
        EXPECT_NE(r.out.find(row.found), std::string::npos) << "wanted \"" << row.found << "\" in:\n" << r.out;
        EXPECT_EQ(r.out.find(".\\"), std::string::npos) << r.out;
    }
}

// One runner for both commands: a script on a module and on a panel
// holding that module alone at its own size prints the same lines, texts
// and tooltips escaped alike.
TEST(panel_command, run_and_panel_run_of_one_gauge_at_its_own_size_print_the_same) {
    const struct {
        const char* name;
        std::string module;
        std::string script;
    } rows[] = {
        {"the autopilot", dist_path("Aquilo.gau"),
         "set 107 5\nclick 75 157\nhold 42 155 3\nframe\nhover 74 116\nhover 30 41\ntoken 107\ntoken 112\n"
         "texts\nclick 130 155\nclick 500 500\nrender one.png 2\ntexts\n"},
        {"control characters in texts and tooltips", fixture_path("fixture_control_text"),
         "set 4 7\nclick 20 15\nhover 5 5\nframe\ntexts\ntoken 4\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        temp_dir dir("one_gauge");
        dir.copy(row.module, "Only.gau");
        dir.put("panel.cfg", "[Window00]\ngauge00=Only, 0, 0\n");
        const std::string script = dir.put("script.txt", row.script);
        const program_result alone = run_program("run " + in_quotes(dir.path + "\\Only.gau") + " script.txt", {}, dir.path);
        const program_result panel = run_program("panel run panel.cfg script.txt", {}, dir.path);
        EXPECT_EQ(alone.status, 0u) << alone.err;
        EXPECT_EQ(panel.status, 0u) << panel.err;
        EXPECT_NE(alone.out.find(" event "), std::string::npos) << alone.out;
        EXPECT_NE(alone.out.find(" text \""), std::string::npos) << alone.out;
        EXPECT_EQ(alone.out, panel.out);
        for (const auto* out : {&alone.out, &panel.out})
            EXPECT_EQ(out->find('\x1b'), std::string::npos) << "a raw escape reached the terminal:\n" << *out;
    }
}

// A gauge placed twice shares its one loaded module: a click is one call
// and one event, however many lines place the module, and every line
// shows the token it flipped.
TEST(panel_command, a_module_on_two_lines_is_updated_and_answered_once) {
    temp_dir dir("twice");
    dir.copy(dist_path("Aquilo.gau"), "Aquilo.gau");
    dir.put("panel.cfg", "[Window00]\ngauge00=Aquilo!Aquilo, 0, 0\ngauge01=Aquilo!Aquilo, 200, 0\n");
    dir.put("script.txt", "click 75 157\nframe\ntoken 112\nclick 330 155\nframe\ntoken 109\nframe 3\ntoken 112\n");
    const program_result r = run_program("panel run panel.cfg script.txt", {}, dir.path);
    EXPECT_EQ(r.status, 0u) << r.err;
    expect_in(r.out, {
        "1: click (75, 157) left: gauge00=Aquilo!Aquilo at gauge pixel (75, 157), mouse record 8, 1 call",
        "1: event 65724 (0x100BC) value 0 from Aquilo.gau",
        "3: token 112 = 1",
        "4: click (330, 155) left: gauge01=Aquilo!Aquilo at gauge pixel (130, 155), mouse record 6, 1 call",
        "6: token 109 = 100",
        "8: token 112 = 1",
    });
    std::size_t events = 0;
    for (std::size_t at = r.out.find(" event "); at != std::string::npos; at = r.out.find(" event ", at + 1)) ++events;
    EXPECT_EQ(events, 2u) << r.out;
}

// The whole screen: every window [Window Titles] makes, where the layout
// rules put it, open or closed at start, and how they stack.
TEST(panel_command, list_on_a_screen_gives_each_window_its_rectangle_and_whether_it_is_open) {
    const struct {
        const char* name;
        std::string panel;
        std::string screen;
        std::vector<std::string> says;
        std::string warns;
    } rows[] = {
        {"the example panel and its pop-up", example_cfg, "1280x1024",
         {"the screen, 1280 x 1024: 2 windows, stacked from the bottom: Window00, Window01\n",
          "ident MAIN_PANEL\n  on the screen: 0, 0, 1280 x 1024, open at start, Shift+1 toggles it\n",
          // 146/800 of the width and 179/450 of the height, half again as
          // large, in the upper right corner.
          "ident AUTOPILOT\n  on the screen: 930, 0, 350 x 611, closed at start, Shift+2 toggles it\n"},
         ""},
        {"a screen of several windows", panels_dir() + "/screen.cfg", "1280x1024",
         {"the screen, 1280 x 1024: 4 windows, stacked from the bottom: Window00, Window03, Window01, Window02\n",
          "[Window00] line 11: title \"Main\", 1024 x 768, no background bitmap, background_color 30,30,30, visible at "
          "start\n  on the screen: 0, 0, 1280 x 1024, open at start, Shift+1 toggles it\n",
          "  on the screen: 960, 0, 320 x 256, open at start, Shift+2 toggles it\n",
          "  on the screen: 453, 312, 375 x 400, open at start, Shift+3 toggles it\n",
          "  on the screen: 0, 512, 320 x 512, closed at start, Shift+4 toggles it\n",
          "[Window09] line 34: no title, 100 x 100, no background bitmap, visible at start\n  not on the screen\n",
          "[Vcockpit01] line 37: no title, 512 x 512, no background bitmap, visible at start\n  not on the screen: a "
          "texture of the 3D cockpit\n"},
         "screen.cfg:34: [Window09] is not named in [Window Titles]: the simulator makes no window of it"},
        {"the same at 1024x768", panels_dir() + "/screen.cfg", "1024x768",
         {"  on the screen: 768, 0, 256 x 192, open at start, Shift+2 toggles it\n",
          "  on the screen: 362, 234, 300 x 300, open at start, Shift+3 toggles it\n",
          "  on the screen: 0, 384, 256 x 384, closed at start, Shift+4 toggles it\n"},
         ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const program_result r =
            run_program("panel list " + in_quotes(row.panel) + " --screen " + row.screen + " --gauges " + in_quotes(dist));
        EXPECT_EQ(r.status, 0u) << r.err;
        expect_in(r.out, row.says);
        if (!row.warns.empty()) expect_in(r.err, {row.warns});
    }
}

// A pop-up over the main panel takes the clicks where it lies, closed it
// lets them through; what a script opens, its render line draws.
TEST(panel_command, a_script_opens_and_closes_windows_and_the_window_on_top_takes_the_click) {
    temp_dir dir("screen");
    for (const char* f : {"panel.cfg", "panel.bmp"}) dir.copy(std::string(GAUGE_HOST_EXAMPLE_DIR) + "/" + f, f);
    for (const char* m : {"Aquilo.gau", "Cisterna_L.gau", "Cisterna_R.gau"}) dir.copy(dist_path(m), m);
    // (1100, 550) lies on the main panel's clock and, once the pop-up is
    // open, on the pop-up's APR button: pressed twice, the lamp is as it was.
    dir.put("script.txt",
            "click 1100 550\nwindow Autopilot open\nclick 1100 550\nclick 1100 550\nrender open.png\n"
            "window 1 close\nclick 1100 550\nwindow \"main panel\" close\nclick 100 100\nwindow Window00 open\n"
            "render closed.png\n");
    const program_result r = run_program("panel run panel.cfg script.txt --screen 1280x1024", {}, dir.path);
    EXPECT_EQ(r.status, 0u) << r.err;
    expect_in(r.out, {
        "1: click (1100, 550) left: Window00/gauge03=Orologio!Orologio is missing, nothing called\n",
        "2: Window01 \"Autopilot\" opened\n",
        "3: click (1100, 550) left: Window01/gauge00=Aquilo!Aquilo at gauge pixel (71, 161), mouse record 8, 1 call\n",
        "3: event 65724 (0x100BC) value 0 from Aquilo.gau\n",
        "5: rendered open.png (1280 x 1024)\n",
        "6: Window01 \"Autopilot\" closed\n",
        "7: click (1100, 550) left: Window00/gauge03=Orologio!Orologio is missing, nothing called\n",
        "8: Window00 \"Main Panel\" closed\n",
        "9: click (100, 100) left: no gauge\n",
        "10: Window00 \"Main Panel\" opened\n",
    });
    // Rendered with the pop-up closed, the script's picture is the screen
    // `panel render --screen` draws, pixel for pixel.
    const program_result render = run_program("panel render panel.cfg --screen 1280x1024 -o screen.png", {}, dir.path);
    EXPECT_EQ(render.status, 0u) << render.err;
    expect_in(render.out, {"screen.png: the screen, 1280 x 1024, 2 windows (1 open), 5 gauges, 1 missing\n"});
    // The same pixels make the same file: the PNG writer is reproducible.
    const std::string closed = file_bytes(dir.path + "\\closed.png"), open = file_bytes(dir.path + "\\open.png");
    EXPECT_FALSE(closed.empty());
    EXPECT_TRUE(closed == file_bytes(dir.path + "\\screen.png"));
    EXPECT_FALSE(open == closed) << "the pop-up is drawn where it is open";

    // A window's panel covers what lies beneath it even where it has no
    // gauge: the GPS's background over the main panel's dial.
    const std::string screen_cfg = panels_dir() + "/screen.cfg";
    dir.put("gps.txt", "click 600 600\nclick 300 300\nwindow GPS close\nclick 600 600\n");
    const program_result gps = run_program("panel run " + in_quotes(screen_cfg) + " gps.txt --screen 1280x1024 --gauges " +
                                           in_quotes(dist), {}, dir.path);
    EXPECT_EQ(gps.status, 0u) << gps.err;
    expect_in(gps.out, {"1: click (600, 600) left: no gauge\n",
                        "2: click (300, 300) left: Window00/gauge00=Cisterna_L!Cisterna_L at gauge pixel (141, 132), ",
                        "3: Window02 \"GPS\" closed\n",
                        "4: click (600, 600) left: Window00/gauge00=Cisterna_L!Cisterna_L at gauge pixel (283, 265), "});

    dir.put("bad.txt", "window Radio open\n");
    const program_result unknown = run_program("panel run panel.cfg bad.txt --screen 1280x1024", {}, dir.path);
    EXPECT_EQ(unknown.status, 1u);
    expect_in(unknown.err, {"bad.txt:1: no window Radio on the screen (Window00 \"Main Panel\", Window01 \"Autopilot\")"});
    const program_result not_screen = run_program("panel run panel.cfg bad.txt", {}, dir.path);
    EXPECT_EQ(not_screen.status, 1u);
    expect_in(not_screen.err, {"bad.txt:1: window opens and closes the windows of the whole screen: give --screen WxH"});
}

// A callback built without the host's calling convention runs, and would
// corrupt the simulator's stack: every mode names it by its element, not
// only check, and fails.
TEST(panel_command, a_callback_breaking_the_calling_convention_fails_every_mode_by_its_element) {
    const struct {
        const char* fixture;
        const char* says;
    } faults[] = {
        {"misbehaving_value_cdecl", "update of element #2 does not remove its own arguments from the stack (not __stdcall)"},
        {"misbehaving_value_clobber", "update of element #2 does not keep EBX, ESI, EDI and EBP"},
    };
    for (const auto& fault : faults) {
        temp_dir dir("convention");
        dir.copy(fixture_path(fault.fixture), "Broken.gau");
        dir.put("panel.cfg", "[Window00]\ngauge00=Broken, 0, 0\n");
        dir.put("script.txt", "frame\n");
        const struct {
            const char* mode;
            std::string args;
        } modes[] = {
            {"render", "render Broken.gau -o out.png"},
            {"run", "run Broken.gau script.txt"},
            {"panel render", "panel render panel.cfg -o out.png"},
            {"panel run", "panel run panel.cfg script.txt"},
        };
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(fault.fixture) + ", " + mode.mode);
            const program_result r = run_program(mode.args, {}, dir.path);
            EXPECT_EQ(r.status, 1u) << r.out << r.err;
            expect_in(r.err, {std::string("Broken.gau: ") + fault.says});
            EXPECT_FALSE(file_exists(dir.path + "\\out.png"));
        }
    }
}

// A box or a window far larger than the picture is drawn where the picture
// holds it, never made whole: no crash, no allocation that cannot be met.
TEST(panel_command, a_box_or_window_far_larger_than_the_picture_is_drawn_not_a_crash) {
    temp_dir dir("enormous");
    dir.copy(dist_path("Cisterna_L.gau"), "Cisterna_L.gau");
    dir.put("panel.cfg",
            "[Window Titles]\nWindow00=Main\nWindow01=Big\n"
            "[Window00]\nsize_mm=100,100\ngauge00=Missing!Clock, 0, 0, 16384, 16384\n"
            "gauge01=Cisterna_L!Cisterna_L, 50, 50, 16384, 16384\n"
            "[Window01]\nsize_mm=10,10\nwindow_size_ratio=100000\n");
    const struct {
        const char* name;
        std::string args;
        std::string says;
    } rows[] = {
        {"one window at scale 16", "panel render panel.cfg --window 0 --scale 16 -o one.png",
         "one.png: [Window00] 1600 x 1600, 2 gauges, 1 missing"},
        {"a window a million times the screen", "panel render panel.cfg --screen 1280x1024 -o screen.png",
         "screen.png: the screen, 1280 x 1024, 2 windows (2 open), 2 gauges, 1 missing"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const program_result r = run_program(row.args, {}, dir.path);
        EXPECT_EQ(r.status, 0u) << r.err;
        expect_in(r.out, {row.says});
    }
    const program_result screen = run_program("panel list panel.cfg --screen 1280x1024", {}, dir.path);
    expect_in(screen.err, {"panel.cfg:9: [Window01] covers 1000000% x 1000000% of the screen: drawn from its edge at "
                           "400% x 400% at most and cut off beyond it"});
}

}  // namespace
