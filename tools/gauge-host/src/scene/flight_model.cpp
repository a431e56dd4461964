#include "flight_model.h"

#include <cmath>
#include <cstdio>

#include "aircraft.h"
#include "numbers.h"

namespace gauge_host {

namespace {

constexpr ID32 left_fuel = 304;
constexpr ID32 right_fuel = 303;

const flight_quantity table[] = {
    {flight_quantity::reads, "autopilot", tokens::centre_lamp, 0, "0 or 1",
     "the autopilot is engaged (the centre button)"},
    {flight_quantity::reads, "heading-mode", tokens::left_toggle, 0, "0 or 1",
     "heading mode is engaged (the left toggle)"},
    {flight_quantity::reads, "heading-bug", tokens::heading_select, 0, "degrees",
     "the heading bug the autopilot turns toward"},
    {flight_quantity::moves, "heading", tokens::heading, 0, "degrees",
     "turns toward the bug while autopilot and heading mode are engaged"},
    {flight_quantity::moves, "left-fuel", left_fuel, 310, "tank units",
     "drains at fuel-flow; starts full (310)"},
    {flight_quantity::moves, "right-fuel", right_fuel, 310, "tank units",
     "drains at fuel-flow; starts full (310)"},
    {flight_quantity::setting, "turn-rate", 0, 3, "degrees a second",
     "the autopilot's turn: standard rate"},
    {flight_quantity::setting, "fuel-flow", 0, 60, "tank units an hour",
     "what each tank loses"},
};

double wrap_degrees(double h) {
    h = std::fmod(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

double& token_of(std::map<ID32, double>& t, const char* name) {
    for (const auto& q : table)
        if (std::string(q.name) == name) return t[q.token];
    throw std::logic_error(std::string("no flight quantity ") + name);
}

}  // namespace

std::span<const flight_quantity> flight_quantities() { return table; }

flight_settings::flight_settings() {
    for (const auto& q : table)
        if (q.kind == flight_quantity::setting) values[q.name] = q.start;
}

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

std::map<ID32, double> flight_start_tokens() {
    std::map<ID32, double> t;
    for (const auto& q : table)
        if (q.kind == flight_quantity::moves) t[q.token] = q.start;
    return t;
}

void fly(std::map<ID32, double>& t, const flight_settings& settings, double seconds) {
    if (!(seconds > 0)) return;
    if (token_of(t, "autopilot") != 0 && token_of(t, "heading-mode") != 0) {
        double& heading = token_of(t, "heading");
        const double bug = wrap_degrees(token_of(t, "heading-bug"));
        const double turn = settings["turn-rate"] * seconds;
        double to_go = wrap_degrees(bug - heading);  // clockwise distance
        if (to_go > 180) to_go -= 360;               // the shorter way round
        heading = std::fabs(to_go) <= turn ? bug : wrap_degrees(heading + std::copysign(turn, to_go));
    }
    const double burnt = settings["fuel-flow"] * seconds / 3600.0;
    for (const char* tank : {"left-fuel", "right-fuel"}) {
        double& fuel = token_of(t, tank);
        fuel = std::max(0.0, fuel - burnt);
    }
}

std::vector<std::string> flight_model_help() {
    std::vector<std::string> out;
    char line[200];
    for (const auto& q : table) {
        if (q.kind == flight_quantity::setting)
            std::snprintf(line, sizeof line, "setting %-12s %g %s: %s", q.name, q.start, q.unit, q.help);
        else
            std::snprintf(line, sizeof line, "token %-4u %-12s %s (%s): %s", unsigned(q.token), q.name,
                          q.kind == flight_quantity::reads ? "read" : "moved", q.unit, q.help);
        out.push_back(line);
    }
    return out;
}

}  // namespace gauge_host
