// The host's whole vocabulary of the simulator, one table each: the
// tokens it knows (name, range, what the delivered gauges show of them)
// and the events (the control that raises each, what it asks, and what
// the simulated aircraft does to which token). The aircraft, the flight
// model, the token panel's labels and ranges, `gauge-host tokens` and
// every help text that lists them are written from these rows, and the
// release's INSTALL.txt from `gauge-host tokens`. Each is named only as
// the project knows it: a toggle is a toggle, whatever an aircraft may
// take it for.
#pragma once

#include <span>
#include <string>

#include "gauges.h"

namespace gauge_host {

namespace tokens {
inline constexpr ID32 heading = 81;
inline constexpr ID32 centre_lamp = 103;
inline constexpr ID32 left_toggle = 106;
inline constexpr ID32 heading_select = 107;
inline constexpr ID32 right_toggle = 108;
inline constexpr ID32 altitude_select = 109;
inline constexpr ID32 apr = 112;
inline constexpr ID32 right_fuel = 303;
inline constexpr ID32 left_fuel = 304;
}  // namespace tokens

namespace events {
inline constexpr ID32 centre_button = 65580;
inline constexpr ID32 apr = 65724;
inline constexpr ID32 left_toggle = 65798;
inline constexpr ID32 right_toggle = 65799;
inline constexpr ID32 heading_select_up = 65879;
inline constexpr ID32 heading_select_down = 65880;
inline constexpr ID32 altitude_select_up = 65892;
inline constexpr ID32 altitude_select_down = 65893;
}  // namespace events

// Altitude select stays within what a five-digit readout shows.
inline constexpr double altitude_select_max = 99900;

struct token_word {
    ID32 token;
    const char* name;  // as the token panel and --help show it
    double low, high;  // the range a slider spans
    const char* shows;  // what the delivered gauges show of it
};
std::span<const token_word> token_words();
// The row of a token, or null.
const token_word* token_word_of(ID32 token);

struct event_word {
    ID32 event;
    const char* name;
    const char* control;  // what raises it on the delivered gauges
    const char* asks;     // what it asks of the aircraft
    ID32 token;  // the token the aircraft moves in answer
    enum action_t { step_wrapping, step_held, flip } action;
    double step;    // step_*: added to the token
    double lo, hi;  // step_wrapping: wraps within [lo, hi); step_held: held within [lo, hi]
};
std::span<const event_word> event_words();
const event_word* event_word_of(ID32 event);

}  // namespace gauge_host
