// The live window's panel apart from any window: the repeat rate of a
// held area, and the live panel driving the real modules (events to the
// right host, drawing only on change, live reload keeping the tokens).
#include <gtest/gtest.h>

#include <fstream>

#include "host_test_support.h"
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
    EXPECT_NE(panel.reload_problem().find("tank.gau: "), std::string::npos) << panel.reload_problem();
    EXPECT_NO_THROW(panel.frame(0));
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_R.gau").c_str(), shown.path.c_str(), FALSE));
    panel.check_files();
    EXPECT_TRUE(panel.check_files());
    ASSERT_TRUE(panel.shown().gauges[0].host);
    EXPECT_EQ(panel.shown().gauges[0].gauge_name, "Cisterna_R");
    EXPECT_EQ(panel.reload_problem(), "");
}

}  // namespace
