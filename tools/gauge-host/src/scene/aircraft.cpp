/*
 * Applies the vocabulary's event table to a map of token values, and describes that table as help
 * text. answer_event finds the event's entry and changes the token it names: stepped and wrapped
 * within lo to hi, stepped and clamped, or flipped between 0 and 1. aircraft_vocabulary writes one
 * line per entry plus a note on the heading token, and aircraft_help indents those lines into one
 * paragraph.
 */
#include "scene/aircraft.h"

#include <algorithm>
#include <cmath>

namespace gauge_host {

namespace {

// Truncates toward zero: 359.9 prints as "359".
std::string whole(double v) { return std::to_string((long long)v); }

}  // namespace

bool answer_event(ID32 event, std::map<ID32, double>& t) {
    const event_word* a = event_word_of(event);
    if (!a) return false;
    // A token not yet in the map is inserted at 0 by operator[].
    double& v = t[a->token];
    switch (a->action) {
    // The half-open range lo to hi: with lo 0, hi 360 and step 1, 359 becomes fmod(360, 360) = 0;
    // with step -1, 0 becomes fmod(-1, 360) = -1, and adding the span gives 359.
    case event_word::step_wrapping: {
        const double span = a->hi - a->lo;
        v = std::fmod(v + a->step - a->lo, span);
        if (v < 0) v += span;
        v += a->lo;
        break;
    }
    case event_word::step_held: v = std::clamp(v + a->step, a->lo, a->hi); break;
    case event_word::flip: v = v != 0 ? 0.0 : 1.0; break;
    }
    return true;
}

std::vector<std::string> aircraft_vocabulary() {
    std::vector<std::string> lines;
    for (const event_word& a : event_words()) {
        std::string s = std::to_string(a.event) + " " + a.name + ": token " + std::to_string(a.token);
        const std::string step = (a.step > 0 ? " + " : " - ") + whole(std::abs(a.step));
        switch (a.action) {
        case event_word::step_wrapping:
            // hi - 1 is the last value reached, since hi itself wraps to lo.
            s += step + (std::abs(a.step) == 1 ? " degree, " : " degrees, ") +
                 (a.step > 0 ? whole(a.hi - 1) + " wraps to " + whole(a.lo)
                             : whole(a.lo) + " wraps to " + whole(a.hi - 1));
            break;
        case event_word::step_held: s += step + (a.step > 0 ? ", at most " + whole(a.hi) : ", at least " + whole(a.lo)); break;
        case event_word::flip: s += " flips between 0 and 1"; break;
        }
        lines.push_back(s);
    }
    lines.push_back("token " + std::to_string(tokens::heading) + " (heading) is never moved by the aircraft: set it");
    return lines;
}

std::string aircraft_help() {
    std::string s = "Between frames a simulated aircraft answers these events, whichever gauge\nraised them:\n";
    for (const auto& v : aircraft_vocabulary()) s += "  " + v + "\n";
    return s + "Every token starts at 0.\n";
}

}  // namespace gauge_host
