// The live window's parts that need no window: the flight model, the
// repeat rate of a held area, the recording as a `run` script, and the
// live panel driving the real modules (events to the right host, drawing
// only on change, live reload keeping the tokens).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_test_support.h"
#include "scene/compose.h"
#include "scene/flight_model.h"
#include "scene/panel_scene.h"
#include "scene/vocabulary.h"
#include "script/script.h"
#include "script/session_record.h"
#include "session/live_panel.h"

using namespace gauge_host;

namespace {

// Token numbers shared by the tests; the recording writes them in `set` lines, so "set 81 5" below
// depends on heading being 81 and the bug 107.
constexpr ID32 heading = 81, autopilot = 103, heading_mode = 106, bug = 107, apr = 112;
constexpr ID32 left_fuel = 304, right_fuel = 303;

// ---- flight model -------------------------------------------------------------

TEST(flight_model, turns_toward_the_bug_at_standard_rate_the_shorter_way) {
    // Each case flies from one heading with the bug at another for some seconds; the expectations
    // imply 3 degrees a second, so 10 toward 90 for 1 second gives 13, and 350 toward 10 for 2
    // seconds gives 356 by crossing north.
    const struct {
        const char* name;
        double from, to, seconds, expect;
    } cases[] = {
        {"right, one second", 10, 90, 1, 13},
        {"left, one second", 90, 10, 1, 87},
        {"right across north", 350, 10, 2, 356},
        {"left across north", 10, 350, 2, 4},
        {"left from north wraps below 0", 0, 300, 1, 357},
        {"stops on the bug", 10, 12, 5, 12},
        {"the bug exactly behind: clockwise", 0, 180, 1, 3},
        {"on the bug already", 45, 45, 1, 45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the autopilot and heading-mode tokens are 1, so the model turns; the bug is the
        // target heading.
        std::map<ID32, double> t = {{autopilot, 1}, {heading_mode, 1}, {heading, c.from}, {bug, c.to}};
        fly(t, flight_settings(), c.seconds);
        // A tolerance rather than exact equality, since the heading comes out of double arithmetic
        // and wrapping.
        EXPECT_NEAR(t[heading], c.expect, 1e-9);
    }
}

TEST(flight_model, turns_only_with_autopilot_and_heading_mode_engaged) {
    // Each pair leaves at least one of the two switches off; ten seconds engaged would have turned
    // 10 toward 90 up to 40, so the heading must stay exactly 10.
    for (const auto& [ap, mode] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}}) {
        SCOPED_TRACE("autopilot " + std::to_string(ap) + ", heading mode " + std::to_string(mode));
        std::map<ID32, double> t = {{autopilot, ap}, {heading_mode, mode}, {heading, 10}, {bug, 90}};
        fly(t, flight_settings(), 10);
        EXPECT_EQ(t[heading], 10);
    }
}

TEST(flight_model, tanks_drain_at_the_set_flow_down_to_empty) {
    flight_settings s;
    // `set` gives back an optional problem; an empty result means the setting was taken.
    ASSERT_FALSE(s.set("fuel-flow=360"));
    std::map<ID32, double> t = {{left_fuel, 100}, {right_fuel, 0.5}};
    fly(t, s, 10);  // 360 an hour: 1 in 10 seconds
    // 360 an hour is 0.1 a second, so 10 seconds takes the left tank from 100 to 99.
    EXPECT_NEAR(t[left_fuel], 99, 1e-9);
    // The right tank would fall to -0.5 but stops at empty.
    EXPECT_EQ(t[right_fuel], 0);
    // The starting token values come from the flight model; the left tank starts at 310.
    EXPECT_EQ(flight_start_tokens().at(left_fuel), 310);
}

TEST(flight_model, settings_refuse_what_they_do_not_know) {
    flight_settings s;
    // A name with no `=` is refused.
    EXPECT_TRUE(s.set("fuel-flow").has_value());
    // An unknown name is refused.
    EXPECT_TRUE(s.set("wind=3").has_value());
    // A value that is not a number is refused.
    EXPECT_TRUE(s.set("turn-rate=fast").has_value());
    // A negative rate is refused.
    EXPECT_TRUE(s.set("turn-rate=-1").has_value());
    // An accepted value can be read back by name through the bracket operator.
    EXPECT_FALSE(s.set("turn-rate=6").has_value());
    EXPECT_EQ(s["turn-rate"], 6);
    // The help comes from the same table.
    std::string help;
    // Joins the help lines so each quantity's name can be searched for in one string.
    for (const auto& line : flight_model_help()) help += line + "\n";
    for (const auto& q : flight_quantities()) EXPECT_NE(help.find(quantity_name(q)), std::string::npos) << quantity_name(q);
}

// ---- the repeat rate ------------------------------------------------------------

TEST(held_area, repeats_after_250_ms_then_every_55_ms) {
    // Held milliseconds against the repeats due; the cases fit 1 + (held - 250) / 55 from 250 on,
    // so 1000 gives 1 + 750/55 = 14 and 1020 gives 1 + 770/55 = 15.
    const struct {
        unsigned long held;
        long repeats;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {304, 1}, {305, 2}, {1000, 14}, {1019, 14}, {1020, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " ms");
        EXPECT_EQ(repeats_due(c.held), c.repeats);
    }
}

// The README's tables of the aircraft's events and the flight model's
// tokens say what the host's one vocabulary says.
TEST(vocabulary, the_readme_tables_name_every_event_and_token_as_the_host_does) {
    // The README sits two directories above the host's source directory; binary mode reads its
    // bytes unchanged.
    std::ifstream in(std::string(GAUGE_HOST_SOURCE_DIR) + "/../../README.md", std::ios::binary);
    ASSERT_TRUE(in) << "README.md cannot be read";
    std::stringstream all;
    all << in.rdbuf();
    const std::string readme = all.str();
    // Fails at once with one clear message if the README came back empty or short, instead of a
    // failure for every row.
    ASSERT_GT(readme.size(), 1000u);
    for (const event_word& e : event_words()) {
        // A row must read "| EVENT NAME | token TOKEN", with the numbers as the host holds them.
        const std::string row = "| " + std::to_string(e.event) + " " + e.name + " | token " + std::to_string(e.token);
        EXPECT_NE(readme.find(row), std::string::npos) << "no README row " << row;
    }
    for (const auto& q : flight_quantities()) {
        // Settings are not tokens, so only the token quantities need a README entry.
        if (q.kind == flight_quantity::setting) continue;
        const std::string named = std::to_string(q.token) + " " + quantity_name(q);
        EXPECT_NE(readme.find(named), std::string::npos) << "the README does not name token " << named;
    }
}

// ---- the recording ------------------------------------------------------------------

TEST(session_record, writes_a_script_that_run_accepts_with_sets_only_where_tokens_moved_otherwise) {
    temp_file file("session.txt");
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    // Gives the recorder the token values the session starts from; heading 5 becomes the script's
    // first line, "set 81 5".
    r.sync({{bug, 0}, {heading, 5}});
    r.frame();
    // Consecutive frames merge into one "frame 2" line.
    r.frame();
    // A left click is written without a button word; the right click below gets "right".
    r.click({75, 157}, mouse_button::left);
    // Raised events do not appear in the script; replaying the click raises them again.
    r.event(65724);
    r.frame();
    // The aircraft answered 112 in the replay too: no set for it.
    r.sync({{apr, 1}, {heading, 5}});
    // Written as "hold 42 155 3".
    r.hold({42, 155}, 3, 5, mouse_button::left);
    r.event(65879);
    r.click({75, 157}, mouse_button::right);
    r.frame();  // the live panel's last frame answers 65879 (bug 1)
    // The final values: heading ended at 7, which the replay would not reach, so a set and a frame
    // follow, and "texts" closes the script.
    r.finish({{apr, 1}, {heading, 7}, {bug, 1}});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::vector<std::string> want = {"set 81 5", "frame 2", "click 75 157", "frame 1", "hold 42 155 3",
                                           "frame 2", "click 75 157 right", "frame 1", "set 81 7", "frame 1",
                                           "texts"};
    std::vector<std::string> got;
    std::istringstream lines(text);
    // Blank lines and '#' comment lines are dropped, so only the commands are compared.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] != '#') got.push_back(l);
    EXPECT_EQ(got, want) << text;
    // The whole text, header comments included, must parse as a script.
    EXPECT_NO_THROW(parse_script(text, "session.txt"));
}

// A window that ends by a failure still leaves every step up to it, and a
// new session takes the old recording's place only once it has a step.
TEST(session_record, keeps_the_last_recording_until_replaced_and_saves_every_step) {
    temp_file file("kept.txt");
    // Rereads the file on every call, so each check sees what is on disk at that moment.
    const auto text = [&] {
        std::ifstream in(file.path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    { std::ofstream(file.path, std::ios::binary) << "the last session\n"; }
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    r.sync({{heading, 5}});
    // A sync alone is not a step, so the old recording is still there.
    EXPECT_EQ(text(), "the last session\n");
    r.click({75, 157}, mouse_button::left);
    const std::string after_click = text();
    // After the first step the file already holds the pending set, the click and a closing
    // "texts", a complete script even if the window dies next.
    EXPECT_NE(after_click.find("set 81 5\nclick 75 157\ntexts\n"), std::string::npos) << after_click;
    EXPECT_NO_THROW(parse_script(after_click, "kept.txt"));
    r.hold({42, 155}, 3, 5, mouse_button::left);
    // Each further step rewrites the file, still ending in "texts".
    EXPECT_NE(text().find("hold 42 155 3\ntexts\n"), std::string::npos) << text();
}

TEST(session_record, writes_each_value_as_the_shortest_text_that_replays_it_exactly) {
    temp_file file("values.txt");
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    // 0.1 + 0.2 is not 0.3 as a double, so only the 17-digit text reads back to the same value;
    // 204.032 reads back exactly as it stands.
    r.sync({{heading, 204.032}, {bug, 0.1 + 0.2}});
    r.finish({{heading, 204.032}, {bug, 0.1 + 0.2}});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("set 81 204.032\n"), std::string::npos) << text;
    EXPECT_NE(text.find("set 107 0.30000000000000004\n"), std::string::npos) << text;
}

// Windows of a screen opened and closed are written by title where the
// title reads back, else by number, and a script takes both.
TEST(session_record, writes_windows_opened_and_closed_by_a_name_the_script_reads_back) {
    temp_file file("windows.txt");
    // The command line is copied into the script's header comment, as checked below.
    session_recorder r(file.path, "gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024", true);
    r.frame();
    // A plain title is written in quotes.
    r.window("Radio stack", 1, true);
    // A title holding a quote mark is written by its number.
    r.window("Say \"ah\"", 2, true);
    // A title that would read back as a number is written by its number.
    r.window("2024", 3, false);
    r.finish({});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // The header line is "#" followed by three spaces and the command line.
    EXPECT_NE(text.find("#   gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024\n"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 1\nwindow \"Radio stack\" open\nwindow 2 open\nwindow 3 close\n"), std::string::npos)
        << text;
    std::vector<script_command> commands;
    ASSERT_NO_THROW(commands = parse_script(text, "windows.txt"));
    std::vector<std::string> windows;
    for (const auto& c : commands)
        if (c.kind == script_command::window) windows.push_back(c.name + (c.open ? "+" : "-"));
    EXPECT_EQ(windows, (std::vector<std::string>{"Radio stack+", "2+", "3-"}));
}

// ---- the live panel on the real modules ------------------------------------------------

class live_panel_test : public ::testing::Test {
protected:
    // An assertion here stops the test before its body, so a missing build shows as this one
    // message.
    void SetUp() override {
        for (const char* m : {"Aquilo.gau", "Cisterna_L.gau"})
            ASSERT_TRUE(file_exists(dist_path(m))) << dist_path(m) << " is not built";
    }
    // The trace log every panel in these tests writes to.
    trace_log trace;
};

// On a screen drawn at half its size, a click on the pop-up is recorded at
// the screen pixel that lands on the same gauge pixel when replayed, and
// the pop-up's opening is recorded before it.
TEST_F(live_panel_test, a_screen_session_records_windows_and_clicks_at_screen_pixels) {
    std::vector<std::string> warnings;
    scene s = load_screen_scene(std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.cfg", 1280, 1024,
                                {{GAUGE_DIST_DIR}, true}, warnings);
    // A copy kept before the scene moves into the panel, to compute where the recorded click lands
    // when replayed.
    const scene replayed = s;
    temp_file file("screen_session.txt");
    session_recorder recorder(file.path, "gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024", false);
    live_panel panel(std::move(s), live_options{.aircraft = false}, trace, &recorder);
    // The screen is drawn at half its size, so window pixels differ from screen pixels.
    panel.set_factor(0.5);
    panel.frame(0);
    ASSERT_EQ(panel.shown().windows.size(), 2u);
    // Opens the second window, the autopilot pop-up, which the recording must show before the
    // click.
    panel.set_window_open(1, true);
    // The pop-up's APR button, at half size.
    const PIXPOINT at{550, 275};
    // Finds the gauge and gauge pixel under the window pixel.
    const live_panel::pointer p = panel.at(at);
    ASSERT_EQ(p.gauge, 4) << "the pop-up's autopilot is the fifth line";
    // A press and release 10 ms apart make a click.
    panel.press(at, mouse_button::left, 0);
    panel.release(at, mouse_button::left, 10);
    // Closing the panel ends the session before the file is read.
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
    // Reads the screen pixel the click was recorded at.
    ASSERT_EQ(std::sscanf(text.c_str() + click, "click %d %d", &x, &y), 2) << text;
    scene open = replayed;
    // Shows the pop-up as the script's window line would on replay, then checks that the recorded
    // pixel hits the same gauge at the same gauge pixel.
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
    // The APR press raises one event from the first module and none from the fuel dial.
    EXPECT_EQ(panel.events_from(0), 1);
    EXPECT_EQ(panel.events_from(1), 0);
    // The aircraft answers an event only during a frame.
    EXPECT_EQ(panel.token(apr), 0) << "answered only at the next frame";
    panel.frame(0);
    EXPECT_EQ(panel.token(apr), 1);
}

TEST_F(live_panel_test, a_held_area_repeats_by_the_clock_and_a_right_press_raises_nothing) {
    live_panel panel(modules_scene({dist_path("Aquilo.gau")}, true), live_options{.aircraft = true}, trace, nullptr);
    panel.frame(0);
    const PIXPOINT hdg_up{42, 155};
    panel.press(hdg_up, mouse_button::left, 1000);
    // The first repeat falls 250 ms after the press at 1000.
    EXPECT_EQ(panel.next_repeat_ms(), 1250u);
    // One millisecond early: no repeat yet.
    panel.held(hdg_up, 1249);
    panel.held(hdg_up, 1600);  // late: the repeats due by now all come
    // Held 600 ms gives 1 + 350/55 = 7 repeats, so the next is due at 1000 + 250 + 7 × 55 = 1635.
    EXPECT_EQ(panel.next_repeat_ms(), 1000u + 250 + 7 * 55);
    panel.release(hdg_up, mouse_button::left, 1600);
    // The press raised one event and the hold seven more.
    EXPECT_EQ(panel.events_from(0), 1 + 7);
    panel.press({75, 157}, mouse_button::right, 2000);
    panel.release({75, 157}, mouse_button::right, 2010);
    // A right press on APR leaves the count at 8.
    EXPECT_EQ(panel.events_from(0), 8);
    panel.frame(0);
    // Each of the eight events moved the bug by one from 0, answered at this frame.
    EXPECT_EQ(panel.token(bug), 8);
}

TEST_F(live_panel_test, draws_again_only_when_a_read_token_changed) {
    live_panel panel(modules_scene({dist_path("Cisterna_L.gau")}, true), live_options{.aircraft = false}, trace,
                     nullptr);
    // `frame` tells whether the picture was drawn anew.
    EXPECT_TRUE(panel.frame(0)) << "the first frame is always new";
    EXPECT_FALSE(panel.frame(0.05));
    // This module shows the left tank, so a change to the right tank's token asks for no new
    // drawing.
    panel.set_token(right_fuel, 100, "test");  // read by the right tank only
    EXPECT_FALSE(panel.frame(0.05));
    panel.set_token(left_fuel, 100, "test");
    EXPECT_TRUE(panel.frame(0.05));
    // The left tank is the only token this module read.
    EXPECT_EQ(panel.tokens_read(), std::vector<ID32>{left_fuel});
    const canvas* first = panel.picture(0, 1);
    ASSERT_NE(first, nullptr);
    // The first gauge's picture is 302 pixels wide.
    EXPECT_EQ(first->width, 302);
}

TEST_F(live_panel_test, reloads_a_changed_module_from_a_fresh_private_copy_keeping_the_tokens) {
    temp_file shown("tank.gau");
    // The module is shown from a temporary copy, so the test can overwrite it.
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_L.gau").c_str(), shown.path.c_str(), FALSE));
    live_panel panel(modules_scene({shown.path}, true), live_options{.aircraft = false}, trace, nullptr);
    panel.set_token(left_fuel, 155, "test");
    panel.frame(0);
    const std::string first_copy = panel.shown().gauges[0].host->loaded_path();
    // The host loads a private copy of the file, not the file itself.
    EXPECT_NE(first_copy, shown.path);
    EXPECT_TRUE(file_exists(first_copy));
    // No change yet, so nothing to reload.
    EXPECT_FALSE(panel.check_files()) << "nothing changed yet";
    // A build writes the file while it is shown: the loaded copy is not it.
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_R.gau").c_str(), shown.path.c_str(), FALSE))
        << "Windows error " << GetLastError();
    // The first check after a change only notes it; the file must stay the same until the next
    // check.
    EXPECT_FALSE(panel.check_files()) << "a changed file is loaded only once it holds still";
    EXPECT_TRUE(panel.check_files());
    const auto& g = panel.shown().gauges[0];
    ASSERT_TRUE(g.host) << g.missing;
    EXPECT_EQ(g.gauge_name, "Cisterna_R");
    // The token set before the reload survives it.
    EXPECT_EQ(panel.token(left_fuel), 155);
    EXPECT_NE(g.host->loaded_path(), first_copy);
    // The new load comes from a new copy, and the previous copy is gone.
    EXPECT_FALSE(file_exists(first_copy)) << "the old copy is left behind";
    // A reload makes the next frame draw anew.
    EXPECT_TRUE(panel.frame(0));
}

// A build that does not load leaves the window on the last good one,
// saying why; the next good build loads.
TEST_F(live_panel_test, a_failed_reload_keeps_the_last_good_module_until_a_good_one_comes) {
    temp_file shown("tank.gau");
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_L.gau").c_str(), shown.path.c_str(), FALSE));
    live_panel panel(modules_scene({shown.path}, true), live_options{.aircraft = false}, trace, nullptr);
    panel.frame(0);
    // The host that loaded last, compared against after the bad write.
    const module_host* good = panel.shown().gauges[0].host.get();
    { std::ofstream(shown.path, std::ios::binary | std::ios::trunc) << "half a build"; }
    EXPECT_FALSE(panel.check_files()) << "a changed file is loaded only once it holds still";
    EXPECT_TRUE(panel.check_files());
    // The failed load leaves the same host in place.
    EXPECT_EQ(panel.shown().gauges[0].host.get(), good) << "the last good load stays";
    // The file's name leads the problem, once, as the window's title shows it.
    const std::string& problem = panel.reload_problem();
    const std::string name = shown.path.substr(shown.path.find_last_of("\\/") + 1);
    // `rfind` from position 0 tests that the problem starts with the file name and ": ".
    EXPECT_EQ(problem.rfind(name + ": ", 0), 0u) << problem;
    // Searching from just past the leading name finds no second mention.
    EXPECT_EQ(problem.find(name, name.size()), std::string::npos) << "named twice: " << problem;
    // The panel still draws on the kept module.
    EXPECT_NO_THROW(panel.frame(0));
    ASSERT_TRUE(CopyFileA(dist_path("Cisterna_R.gau").c_str(), shown.path.c_str(), FALSE));
    // The first check only notes the change; its result is not needed.
    panel.check_files();
    EXPECT_TRUE(panel.check_files());
    ASSERT_TRUE(panel.shown().gauges[0].host);
    EXPECT_EQ(panel.shown().gauges[0].gauge_name, "Cisterna_R");
    // A good load clears the problem.
    EXPECT_EQ(panel.reload_problem(), "");
}

}  // namespace

namespace {

// ---- the command line ------------------------------------------------------------------

TEST(show_command_line, explains_itself_and_refuses_what_it_cannot_show_before_opening_a_window) {
    // The path is quoted so a space in it stays one argument.
    const std::string aquilo = "\"" + dist_path("Aquilo.gau") + "\"";
    const struct {
        const char* name;
        std::string args;
        // 0 for help, 2 for a wrong command line, 1 for a failure with the inputs.
        DWORD status;
        // Selects whether the text is expected on standard error or standard output.
        bool on_err;
        std::string text;
    } cases[] = {
        {"help names the repeat rate", "show --help", 0, false, "again after 250 ms, then every 55 ms"},
        {"help lists the keys", "show --help", 0, false, "O    outline every mouse area"},
        {"help lists the flight model", "show --help", 0, false, "setting fuel-flow"},
        {"the main help lists show", "--help", 0, false, "show MODULE"},
        {"nothing to show", "show", 2, true, "MODULE.gau or PANEL.cfg missing"},
        {"a bad --set", "show " + aquilo + " --set 107", 2, true, "--set 107: expected TOKEN=VALUE"},
        {"an unknown model setting", "show " + aquilo + " --model wind=3", 2, true, "NAME one of fuel-flow, turn-rate"},
        {"--record of two modules", "show " + aquilo + " " + aquilo + " --record s.txt", 2, true,
         "--record writes a script that drives one module or one panel"},
        {"help lists the window keys", "show --help", 0, false, "Shift+1 to Shift+9\n       on the whole screen"},
        {"--screen on modules", "show " + aquilo + " --screen 800x600", 2, true, "--screen is for a PANEL.cfg"},
        {"a module that is not there", "show no_such.gau", 1, true, "no_such.gau: no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the host program with the case's arguments and collects its status and both
        // outputs.
        const program_result r = run_program(c.args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string& s = c.on_err ? r.err : r.out;
        EXPECT_NE(s.find(c.text), std::string::npos) << "wanted \"" << c.text << "\" in: " << s;
    }
}

// Without an X server the message says that is what is missing.
TEST(show_command_line, without_a_display_says_so) {
    char display[256] = {};
    // Remembers DISPLAY, if it is set, so it can be put back; a result of 0 means it was not set.
    const bool had = GetEnvironmentVariableA("DISPLAY", display, sizeof display) != 0;
    // Clears DISPLAY so the program cannot reach an X server.
    SetEnvironmentVariableA("DISPLAY", nullptr);
    const program_result r = run_program("show \"" + dist_path("Aquilo.gau") + "\"");
    // Puts DISPLAY back only if it had been set.
    if (had) SetEnvironmentVariableA("DISPLAY", display);
    // A missing display is a failure with status 1, not a wrong command line.
    EXPECT_EQ(r.status, 1u) << r.err;
    EXPECT_NE(r.err.find("cannot open a window: no X display: DISPLAY is not set"), std::string::npos) << r.err;
}

}  // namespace
