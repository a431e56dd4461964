/*
 * A single table of quantities drives the model: tokens it reads, tokens it moves, and named
 * settings with their defaults. flight_settings starts from the settings rows and set() overrides
 * one by NAME=VALUE. flight_start_tokens gives start values for the moved tokens only. fly
 * advances a token map by a number of seconds, turning the heading toward the bug and draining
 * both tanks. flight_model_help prints every row of the same table.
 */
#include "scene/flight_model.h"

#include <cmath>
#include <cstdio>

#include "scene/vocabulary.h"
#include "support/numbers.h"

namespace gauge_host {

namespace {

// Tokens take their names from the vocabulary; settings are named here.
const flight_quantity table[] = {
    {flight_quantity::reads, nullptr, tokens::centre_lamp, 0, "0 or 1", "the autopilot is engaged (the centre button)"},
    {flight_quantity::reads, nullptr, tokens::left_toggle, 0, "0 or 1",
     "the left toggle is on: this aircraft takes it for heading mode"},
    {flight_quantity::reads, nullptr, tokens::heading_select, 0, "degrees", "the heading bug the autopilot turns toward"},
    {flight_quantity::moves, nullptr, tokens::heading, 0, "degrees",
     "turns toward the bug while the autopilot and the left toggle are on"},
    {flight_quantity::moves, nullptr, tokens::left_fuel, 310, "tank units", "drains at fuel-flow; starts full (310)"},
    {flight_quantity::moves, nullptr, tokens::right_fuel, 310, "tank units", "drains at fuel-flow; starts full (310)"},
    {flight_quantity::setting, "turn-rate", 0, 3, "degrees a second", "the autopilot's turn: standard rate"},
    {flight_quantity::setting, "fuel-flow", 0, 60, "tank units an hour", "what each tank loses"},
};

// std::fmod keeps the sign of its argument, so negatives are shifted up: -30 gives 330 and 720
// gives 0.
double wrap_degrees(double h) {
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

}  // namespace

std::span<const flight_quantity> flight_quantities() { return table; }

// Settings rows carry their own name; token rows take it from the vocabulary, and an unknown token
// gives an empty name.
const char* quantity_name(const flight_quantity& q) {
    if (q.name) return q.name;
    const token_word* w = token_word_of(q.token);
    return w ? w->name : "";
}

flight_settings::flight_settings() {
    for (const auto& q : table)
        if (q.kind == flight_quantity::setting) values[q.name] = q.start;
}

// Splits at the first '='; on success it returns nothing, otherwise a message. A missing '=' or an
// unknown name lists the known names. The value must parse, be finite and be at least 0, so
// "turn-rate=-1" is refused.
std::optional<std::string> flight_settings::set(const std::string& assignment) {
    const auto eq = assignment.find('=');
    const std::string name = assignment.substr(0, eq);
    if (eq == std::string::npos || !values.count(name)) {
        std::string known;
        for (const auto& [n, v] : values) known += (known.empty() ? "" : ", ") + n;
        return "'" + assignment + "': expected NAME=VALUE with NAME one of " + known;
    }
    const auto v = parse_value(assignment.substr(eq + 1));
    if (!v || !std::isfinite(*v) || *v < 0)
        return "'" + assignment + "': the value must be a number from 0";
    values[name] = *v;
    return std::nullopt;
}

// Only moved tokens are seeded, so both tanks start at 310; read tokens are left out of the map.
std::map<ID32, double> flight_start_tokens() {
    std::map<ID32, double> t;
    for (const auto& q : table)
        if (q.kind == flight_quantity::moves) t[q.token] = q.start;
    return t;
}

void fly(std::map<ID32, double>& t, const flight_settings& settings, double seconds) {
    // Zero, negative or NaN seconds change nothing.
    if (!(seconds > 0)) return;
    // The heading moves only while both the centre lamp and the left toggle are nonzero;
    // operator[] inserts 0 for any token absent from the map.
    if (t[tokens::centre_lamp] != 0 && t[tokens::left_toggle] != 0) {
        double& heading = t[tokens::heading];
        const double bug = wrap_degrees(t[tokens::heading_select]);
        const double turn = settings["turn-rate"] * seconds;
        // Heading 350 with bug 10 gives wrap(-340) = 20, a right turn; heading 10 with bug 350
        // gives 340, taken as -20, a left turn.
        double to_go = wrap_degrees(bug - heading);  // clockwise distance
        if (to_go > 180) to_go -= 360;               // the shorter way round
        // Within one step's turn the heading lands on the bug exactly instead of passing it.
        heading = std::fabs(to_go) <= turn ? bug : wrap_degrees(heading + std::copysign(turn, to_go));
    }
    // fuel-flow is per hour: at 60 units an hour, one second burns 1/60 unit, and no tank goes
    // below 0.
    const double burnt = settings["fuel-flow"] * seconds / 3600.0;
    for (const ID32 tank : {tokens::left_fuel, tokens::right_fuel}) {
        double& fuel = t[tank];
        fuel = std::max(0.0, fuel - burnt);
    }
}

std::vector<std::string> flight_model_help() {
    std::vector<std::string> out;
    char line[200];
    // Each row gives one line, padded into columns; a line longer than 199 characters is cut short
    // by snprintf.
    for (const auto& q : table) {
        if (q.kind == flight_quantity::setting)
            std::snprintf(line, sizeof line, "setting %-12s %g %s: %s", q.name, q.start, q.unit, q.help);
        else
            std::snprintf(line, sizeof line, "token %-4u %-12s %s (%s): %s", unsigned(q.token), quantity_name(q),
                          q.kind == flight_quantity::reads ? "read" : "moved", q.unit, q.help);
        out.push_back(line);
    }
    return out;
}

}  // namespace gauge_host
