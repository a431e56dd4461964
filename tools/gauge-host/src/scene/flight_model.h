// The small flight model behind `show`, beside the aircraft that answers
// the panel's events: with the autopilot and the left toggle (which this
// aircraft takes for heading mode) on, the heading turns toward the
// heading bug, and the fuel tanks drain. One table gives its tokens and
// settings, their meaning and their help text.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gauges.h"

namespace gauge_host {

struct flight_quantity {
    enum kind_t { reads, moves, setting } kind;
    const char* name;   // a setting's name on the command line (--model NAME=VALUE); null for a token
    ID32 token;         // 0 for a setting
    double start;       // a moved token's value when the window opens; a setting's default
    const char* unit;
    const char* help;
};

// Every token the model reads or moves, and every setting.
std::span<const flight_quantity> flight_quantities();
// A setting's name, or the token's from the vocabulary.
const char* quantity_name(const flight_quantity& q);

struct flight_settings {
    std::map<std::string, double> values;  // by setting name; defaults from the table
    flight_settings();
    double operator[](const std::string& name) const { return values.at(name); }
    // "NAME=VALUE"; an error message, or nothing when it was taken.
    std::optional<std::string> set(const std::string& assignment);
};

// The tokens the model moves, at their starting values.
std::map<ID32, double> flight_start_tokens();

// Advances the model by seconds: the heading turns at most turn-rate
// degrees a second toward the bug, the shorter way round (clockwise when
// the bug is exactly behind), and stops on it; each tank loses fuel-flow
// per hour, down to 0. Tokens it does not move are only read.
void fly(std::map<ID32, double>& tokens, const flight_settings& settings, double seconds);

// One line per row of the table, for --help and the README.
std::vector<std::string> flight_model_help();

}  // namespace gauge_host
