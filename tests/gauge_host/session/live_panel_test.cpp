// The live window's panel apart from any window: the repeat rate of a
// held area, and the live panel driving the real modules (events to the
// right host, drawing only on change, live reload keeping the tokens).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_test_support.h"
#include "panel/panel_scene.h"
#include "scene/compose.h"
#include "script/session_record.h"
#include "session/live_panel.h"

using namespace gauge_host;

namespace {

constexpr ID32 bug = 107, apr = 112;
constexpr ID32 left_fuel = 304, right_fuel = 303;

// ---- the repeat rate ------------------------------------------------------------

TEST(held_area, repeats_after_250_ms_then_every_55_ms) {
    const struct {
        unsigned long held;
        long repeats;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {304, 1}, {305, 2}, {1000, 14}, {1019, 14}, {1020, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " ms");
        EXPECT_EQ(repeats_due(c.held), c.repeats);
    }
}

// ---- the live panel on the real modules ------------------------------------------------

class live_panel_test : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* m : {"Aquilo.gau", "Cisterna_L.gau"})
            ASSERT_TRUE(file_exists(dist_path(m))) << dist_path(m) << " is not built";
    }
    trace_log trace;
};

// On a screen drawn at half its size, a click on the pop-up is recorded at
// the screen pixel that lands on the same gauge pixel when replayed, and
// the pop-up's opening is recorded before it.
TEST_F(live_panel_test, a_screen_session_records_windows_and_clicks_at_screen_pixels) {
    std::vector<std::string> warnings;
    scene s = load_screen_scene(std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.cfg", 1280, 1024,
                                {{GAUGE_DIST_DIR}, true}, warnings);
    const scene replayed = s;
    temp_file file("screen_session.txt");
    session_recorder recorder(file.path, "gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024", false);
    live_panel panel(std::move(s), live_options{.aircraft = false}, trace, &recorder);
    panel.set_factor(0.5);
    panel.frame(0);
    ASSERT_EQ(panel.shown().windows.size(), 2u);
    panel.set_window_open(1, true);
    // The pop-up's APR button, at half size.
    const PIXPOINT at{550, 275};
    const live_panel::pointer p = panel.at(at);
    ASSERT_EQ(p.gauge, 4) << "the pop-up's autopilot is the fifth line";
    panel.press(at, mouse_button::left, 0);
    panel.release(at, mouse_button::left, 10);
    panel.close();
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t window = text.find("window \"Autopilot\" open\n"), click = text.find("click ");
    ASSERT_NE(window, std::string::npos) << text;
    ASSERT_NE(click, std::string::npos) << text;
    EXPECT_LT(window, click) << text;
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + click, "click %d %d", &x, &y), 2) << text;
    scene open = replayed;
    open.windows[1].shown = true;
    const scene_hit hit = locate(open, PIXPOINT{x, y});
    EXPECT_EQ(hit.gauge, 4);
    EXPECT_EQ(hit.gauge_point.x, p.gauge_point.x);
    EXPECT_EQ(hit.gauge_point.y, p.gauge_point.y);
}

TEST_F(live_panel_test, an_event_reaches_the_host_whose_module_raised_it) {
    // Aquilo loaded first, the fuel dial last: the dial must not receive
    // the autopilot's events.
    live_panel panel(modules_scene({dist_path("Aquilo.gau"), dist_path("Cisterna_L.gau")}, true),
                     live_options{.aircraft = true}, trace, nullptr);
    panel.frame(0);
    panel.press({75, 157}, mouse_button::left, 0);  // APR
    panel.release({75, 157}, mouse_button::left, 10);
    EXPECT_EQ(panel.events_from(0), 1);
    EXPECT_EQ(panel.events_from(1), 0);
    EXPECT_EQ(panel.token(apr), 0) << "answered only at the next frame";
    panel.frame(0);
    EXPECT_EQ(panel.token(apr), 1);
}

TEST_F(live_panel_test, a_held_area_repeats_by_the_clock_and_a_right_press_raises_nothing) {
    live_panel panel(modules_scene({dist_path("Aquilo.gau")}, true), live_options{.aircraft = true}, trace, nullptr);
    panel.frame(0);
    const PIXPOINT hdg_up{42, 155};
    panel.press(hdg_up, mouse_button::left, 1000);
    EXPECT_EQ(panel.next_repeat_ms(), 1250u);
    panel.held(hdg_up, 1249);
    panel.held(hdg_up, 1600);  // late: the repeats due by now all come
    EXPECT_EQ(panel.next_repeat_ms(), 1000u + 250 + 7 * 55);
    panel.release(hdg_up, mouse_button::left, 1600);
    EXPECT_EQ(panel.events_from(0), 1 + 7);
    panel.press({75, 157}, mouse_button::right, 2000);
    panel.release({75, 157}, mouse_button::right, 2010);
    EXPECT_EQ(panel.events_from(0), 8);
    panel.frame(0);
    EXPECT_EQ(panel.token(bug), 8);
}

TEST_F(live_panel_test, draws_again_only_when_a_read_token_changed) {
    live_panel panel(modules_scene({dist_path("Cisterna_L.gau")}, true), live_options{.aircraft = false}, trace,
                     nullptr);
    EXPECT_TRUE(panel.frame(0)) << "the first frame is always new";
    EXPECT_FALSE(panel.frame(0.05));
    panel.set_token(right_fuel, 100, "test");  // read by the right tank only
    EXPECT_FALSE(panel.frame(0.05));
    panel.set_token(left_fuel, 100, "test");
    EXPECT_TRUE(panel.frame(0.05));
    EXPECT_EQ(panel.tokens_read(), std::vector<ID32>{left_fuel});
    const canvas* first = panel.picture(0, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 302);
}

TEST_F(live_panel_test, reloads_a_changed_module_from_a_fresh_private_copy_keeping_the_tokens) {
    temp_file shown("tank.gau");
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_L.gau").c_str(), shown.path.c_str(), FALSE));
    live_panel panel(modules_scene({shown.path}, true), live_options{.aircraft = false}, trace, nullptr);
    panel.set_token(left_fuel, 155, "test");
    panel.frame(0);
    const std::string first_copy = panel.shown().gauges[0].host->loaded_path();
    EXPECT_NE(first_copy, shown.path);
    EXPECT_TRUE(file_exists(first_copy));
    EXPECT_FALSE(panel.check_files()) << "nothing changed yet";
    // A build writes the file while it is shown: the loaded copy is not it.
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_R.gau").c_str(), shown.path.c_str(), FALSE))
        << "Windows error " << GetLastError();
    EXPECT_FALSE(panel.check_files()) << "a changed file is loaded only once it holds still";
    EXPECT_TRUE(panel.check_files());
    const auto& g = panel.shown().gauges[0];
    ASSERT_TRUE(g.host) << g.missing;
    EXPECT_EQ(g.gauge_name, "Cisterna_R");
    EXPECT_EQ(panel.token(left_fuel), 155);
    EXPECT_NE(g.host->loaded_path(), first_copy);
    EXPECT_FALSE(file_exists(first_copy)) << "the old copy is left behind";
    EXPECT_TRUE(panel.frame(0));
}

// A build that does not load leaves the window on the last good one,
// saying why; the next good build loads.
TEST_F(live_panel_test, a_failed_reload_keeps_the_last_good_module_until_a_good_one_comes) {
    temp_file shown("tank.gau");
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_L.gau").c_str(), shown.path.c_str(), FALSE));
    live_panel panel(modules_scene({shown.path}, true), live_options{.aircraft = false}, trace, nullptr);
    panel.frame(0);
    const module_host* good = panel.shown().gauges[0].host.get();
    { std::ofstream(shown.path, std::ios::binary | std::ios::trunc) << "half a build"; }
    EXPECT_FALSE(panel.check_files()) << "a changed file is loaded only once it holds still";
    EXPECT_TRUE(panel.check_files());
    EXPECT_EQ(panel.shown().gauges[0].host.get(), good) << "the last good load stays";
    // The file's name leads the problem, once, as the window's title shows it.
    const std::string& problem = panel.reload_problem();
    const std::string name = shown.path.substr(shown.path.find_last_of("\\/") + 1);
    EXPECT_EQ(problem.rfind(name + ": ", 0), 0u) << problem;
    EXPECT_EQ(problem.find(name, name.size()), std::string::npos) << "named twice: " << problem;
    EXPECT_NO_THROW(panel.frame(0));
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_R.gau").c_str(), shown.path.c_str(), FALSE));
    panel.check_files();
    EXPECT_TRUE(panel.check_files());
    ASSERT_TRUE(panel.shown().gauges[0].host);
    EXPECT_EQ(panel.shown().gauges[0].gauge_name, "Cisterna_R");
    EXPECT_EQ(panel.reload_problem(), "");
}

}  // namespace
