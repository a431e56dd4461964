// The host's vocabulary and the aircraft behind every command: the
// events it answers, the flight model of the live window, and the
// README's tables of both.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "scene/aircraft.h"
#include "scene/flight_model.h"
#include "scene/vocabulary.h"

using namespace gauge_host;

namespace {

// Token numbers the flight model reads and writes, named for the cases below.
constexpr ID32 heading = 81, autopilot = 103, heading_mode = 106, bug = 107;
constexpr ID32 left_fuel = 304, right_fuel = 303;

TEST(aircraft, answers_the_autopilot_events) {
    const struct {
        const char* name;
        ID32 event;
        ID32 token;
        double before, after;
    } cases[] = {
        {"heading select up", 65879, 107, 10, 11},
        {"heading select up wraps at 360", 65879, 107, 359, 0},
        {"heading select down", 65880, 107, 10, 9},
        {"heading select down wraps below 0", 65880, 107, 0, 359},
        {"altitude select up", 65892, 109, 5000, 5100},
        {"altitude select up stops at five digits", 65892, 109, 99900, 99900},
        {"altitude select down", 65893, 109, 5000, 4900},
        {"altitude select down stops at 0", 65893, 109, 0, 0},
        {"centre button lights its lamp", 65580, 103, 0, 1},
        {"centre button puts it out", 65580, 103, 1, 0},
        {"APR", 65724, 112, 0, 1},
        {"left toggle", 65798, 106, 1, 0},
        {"right toggle", 65799, 108, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a map holding only the token it checks; t[c.token] then reads the
        // changed value.
        std::map<ID32, double> t = {{c.token, c.before}};
        EXPECT_TRUE(answer_event(c.event, t));
        EXPECT_DOUBLE_EQ(t[c.token], c.after);
    }
    std::map<ID32, double> t = {{107, 5}};
    EXPECT_FALSE(answer_event(12345, t)) << "an event it does not know";
    EXPECT_EQ(t, (std::map<ID32, double>{{107, 5}})) << "changes nothing";
}


// ---- flight model -------------------------------------------------------------

TEST(flight_model, turns_toward_the_bug_at_standard_rate_the_shorter_way) {
    // The turn is 3 degrees a second, so 10 toward 90 for one second gives 13. It takes the
    // shorter way: 350 toward 10 goes right through north, and 2 seconds give 356. It stops on the
    // bug rather than passing it, and a bug exactly 180 away turns clockwise.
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
        std::map<ID32, double> t = {{autopilot, 1}, {heading_mode, 1}, {heading, c.from}, {bug, c.to}};
        // Default settings, so the turn rate is the built-in one.
        fly(t, flight_settings(), c.seconds);
        EXPECT_NEAR(t[heading], c.expect, 1e-9);
    }
}

TEST(flight_model, turns_only_with_autopilot_and_heading_mode_engaged) {
    // Each pair leaves at least one of the two switched off, and ten seconds of flying must not
    // move the heading.
    for (const auto& [ap, mode] : {std::pair{0.0, 1.0}, {1.0, 0.0}, {0.0, 0.0}}) {
        SCOPED_TRACE("autopilot " + std::to_string(ap) + ", heading mode " + std::to_string(mode));
        std::map<ID32, double> t = {{autopilot, ap}, {heading_mode, mode}, {heading, 10}, {bug, 90}};
        fly(t, flight_settings(), 10);
        EXPECT_EQ(t[heading], 10);
    }
}

TEST(flight_model, tanks_drain_at_the_set_flow_down_to_empty) {
    flight_settings s;
    // set returns no value on success and an error text otherwise.
    ASSERT_FALSE(s.set("fuel-flow=360"));
    std::map<ID32, double> t = {{left_fuel, 100}, {right_fuel, 0.5}};
    fly(t, s, 10);  // 360 an hour: 1 in 10 seconds
    EXPECT_NEAR(t[left_fuel], 99, 1e-9);
    // The right tank, with only 0.5 left, stops at 0 rather than going below.
    EXPECT_EQ(t[right_fuel], 0);
    // The start values give the left tank 310.
    EXPECT_EQ(flight_start_tokens().at(left_fuel), 310);
}

TEST(flight_model, settings_refuse_what_they_do_not_know) {
    flight_settings s;
    // A name without a value, an unknown name, a non-number and a negative rate each give an error
    // text; 6 is taken and reads back through operator[].
    EXPECT_TRUE(s.set("fuel-flow").has_value());
    EXPECT_TRUE(s.set("wind=3").has_value());
    EXPECT_TRUE(s.set("turn-rate=fast").has_value());
    EXPECT_TRUE(s.set("turn-rate=-1").has_value());
    EXPECT_FALSE(s.set("turn-rate=6").has_value());
    EXPECT_EQ(s["turn-rate"], 6);
    // The help comes from the same table.
    std::string help;
    for (const auto& line : flight_model_help()) help += line + "\n";
    // Every quantity's name must appear somewhere in the help text.
    for (const auto& q : flight_quantities()) EXPECT_NE(help.find(quantity_name(q)), std::string::npos) << quantity_name(q);
}

// The README's tables of the aircraft's events and the flight model's
// tokens say what the host's one vocabulary says.
TEST(vocabulary, the_readme_tables_name_every_event_and_token_as_the_host_does) {
    // The README lies two folders above the source folder; binary mode reads its bytes unchanged.
    std::ifstream in(std::string(GAUGE_HOST_SOURCE_DIR) + "/../../README.md", std::ios::binary);
    ASSERT_TRUE(in) << "README.md cannot be read";
    std::stringstream all;
    all << in.rdbuf();
    const std::string readme = all.str();
    // A short file means a wrong file or a failed read, which would make every search below fail
    // for the wrong reason.
    ASSERT_GT(readme.size(), 1000u);
    for (const event_word& e : event_words()) {
        // Each event row must read '| EVENT NAME | token TOKEN', with the numbers in decimal.
        const std::string row = "| " + std::to_string(e.event) + " " + e.name + " | token " + std::to_string(e.token);
        EXPECT_NE(readme.find(row), std::string::npos) << "no README row " << row;
    }
    for (const auto& q : flight_quantities()) {
        // Settings are skipped; only the other quantities need their token named in the README.
        if (q.kind == flight_quantity::setting) continue;
        const std::string named = std::to_string(q.token) + " " + quantity_name(q);
        EXPECT_NE(readme.find(named), std::string::npos) << "the README does not name token " << named;
    }
}

}  // namespace
