#include "aircraft.h"

#include <algorithm>
#include <cmath>

namespace gauge_host {

namespace {

enum class action { step_wrapping, step_held, flip };

// The aircraft's whole vocabulary: each event, what it does to which
// token, and how it is told in --help and the README.
struct answer {
    ID32 event;
    const char* name;
    ID32 token;
    action kind;
    double step;  // step_*: added to the token
    double lo, hi;  // step_wrapping: the token wraps within [lo, hi); step_held: held within [lo, hi]
};

constexpr answer vocabulary[] = {
    {events::heading_select_up, "heading select up", tokens::heading_select, action::step_wrapping, +1, 0, 360},
    {events::heading_select_down, "heading select down", tokens::heading_select, action::step_wrapping, -1, 0, 360},
    {events::altitude_select_up, "altitude select up", tokens::altitude_select, action::step_held, +100, 0,
     altitude_select_max},
    {events::altitude_select_down, "altitude select down", tokens::altitude_select, action::step_held, -100, 0,
     altitude_select_max},
    {events::centre_button, "centre button", tokens::centre_lamp, action::flip, 0, 0, 1},
    {events::apr, "APR button", tokens::apr, action::flip, 0, 0, 1},
    {events::left_toggle, "left toggle", tokens::left_toggle, action::flip, 0, 0, 1},
    {events::right_toggle, "right toggle", tokens::right_toggle, action::flip, 0, 0, 1},
};

std::string whole(double v) { return std::to_string((long long)v); }

}  // namespace

bool answer_event(ID32 event, std::map<ID32, double>& t) {
    const auto* a = std::find_if(std::begin(vocabulary), std::end(vocabulary),
                                 [event](const answer& a) { return a.event == event; });
    if (a == std::end(vocabulary)) return false;
    double& v = t[a->token];
    switch (a->kind) {
    case action::step_wrapping: {
        const double span = a->hi - a->lo;
        v = std::fmod(v + a->step - a->lo, span);
        if (v < 0) v += span;
        v += a->lo;
        break;
    }
    case action::step_held: v = std::clamp(v + a->step, a->lo, a->hi); break;
    case action::flip: v = v != 0 ? 0.0 : 1.0; break;
    }
    return true;
}

std::vector<std::string> aircraft_vocabulary() {
    std::vector<std::string> lines;
    for (const answer& a : vocabulary) {
        std::string s = std::to_string(a.event) + " " + a.name + ": token " + std::to_string(a.token);
        const std::string step = (a.step > 0 ? " + " : " - ") + whole(std::abs(a.step));
        switch (a.kind) {
        case action::step_wrapping:
            s += step + (std::abs(a.step) == 1 ? " degree, " : " degrees, ") +
                 (a.step > 0 ? whole(a.hi - 1) + " wraps to " + whole(a.lo) : whole(a.lo) + " wraps to " + whole(a.hi - 1));
            break;
        case action::step_held:
            s += step + (a.step > 0 ? ", at most " + whole(a.hi) : ", at least " + whole(a.lo));
            break;
        case action::flip: s += " flips between 0 and 1"; break;
        }
        lines.push_back(s);
    }
    lines.push_back("token " + std::to_string(tokens::heading) + " (heading) is never moved by the aircraft: set it");
    return lines;
}

}  // namespace gauge_host
