// `gauge-host panel` as users run it: help, the listing of the example
// panel, a picture per window, the errors, and a script clicking at
// window pixels on gauges drawn at other than their own size.
#include <gtest/gtest.h>

#include "program.h"
#include "panel_test_support.h"

namespace {

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

const std::string example_cfg = std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.cfg";
const std::string dist = GAUGE_DIST_DIR;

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
        {"panel --help", 0, false, "gauge-host panel render PANEL.cfg [--window N | --vc N]"},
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
        "[Window00] line 8: title \"Main Panel\", 800 x 450, background panel.bmp, visible at start, ident MAIN_PANEL",
        // The module named as the user named its folder, never as Z:\ or
        // another form of their path.
        "line 17: gauge00 Aquilo!Aquilo, box 70, 150, 146 x 179: found " + dist + "/Aquilo.gau\n",
        "line 18: gauge01 Cisterna_L!Cisterna_L, box 270, 160, 150 x 150: found ",
        "line 21: gauge03 Orologio!Orologio, box 630, 175, 120 x 120: missing: no module Orologio.gau or "
        "Orologio.dll beside the panel or in a --gauges folder",
        "3 gauges found, 1 missing",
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

}  // namespace
