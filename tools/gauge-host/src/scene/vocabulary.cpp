/*
 * Holds the host's two vocabulary tables, one row per token and one per event, as constant arrays.
 * The lookups scan a table for the first row with the ID and give null when there is none; the
 * span functions hand out a whole table in row order.
 */
#include "scene/vocabulary.h"

#include <algorithm>

namespace gauge_host {

namespace {

// Each row gives the range that slider spans: the headings cover 0 to 359, the lamps 0 to 1, and
// altitude select up to altitude_select_max.
const token_word token_table[] = {
    {tokens::heading, "heading", 0, 359,
     "the aircraft's heading: Aquilo's lower compass strip, read at the white index line (degrees)"},
    {tokens::centre_lamp, "autopilot", 0, 1,
     "the autopilot is on: the lamp of Aquilo's centre push button"},
    {tokens::left_toggle, "left-toggle", 0, 1, "the lamp of Aquilo's left toggle knob"},
    {tokens::heading_select, "heading-bug", 0, 359,
     "the heading the autopilot steers to (heading select): Aquilo's upper compass strip and its three-digit "
     "readout on the left"},
    {tokens::right_toggle, "right-toggle", 0, 1, "the lamp of Aquilo's right toggle knob"},
    {tokens::altitude_select, "altitude-select", 0, altitude_select_max,
     "the altitude the autopilot holds: Aquilo's five-digit readout on the right, as the simulator gives it, "
     "rounded to a whole number"},
    {tokens::apr, "approach", 0, 1,
     "the autopilot flies the approach: the lamp of Aquilo's APR button"},
    {tokens::right_fuel, "right-fuel", 0, 310, "the right tank's fuel quantity: Cisterna_R's needle"},
    {tokens::left_fuel, "left-fuel", 0, 310, "the left tank's fuel quantity: Cisterna_L's needle"},
};

// The heading steps wrap within [0, 360), so 359 + 1 gives 0. The altitude steps of 100 are held
// within [0, 99900], so 99900 + 100 stays at 99900. The flips toggle between 0 and 1.
const event_word event_table[] = {
    {events::heading_select_up, "heading select up", "HDG SEL, right part", "heading bug up one step",
     tokens::heading_select, event_word::step_wrapping, +1, 0, 360},
    {events::heading_select_down, "heading select down", "HDG SEL, left part", "heading bug down one step",
     tokens::heading_select, event_word::step_wrapping, -1, 0, 360},
    {events::altitude_select_up, "altitude select up", "ALT SEL, right part", "altitude select up one step",
     tokens::altitude_select, event_word::step_held, +100, 0, altitude_select_max},
    {events::altitude_select_down, "altitude select down", "ALT SEL, left part", "altitude select down one step",
     tokens::altitude_select, event_word::step_held, -100, 0, altitude_select_max},
    {events::centre_button, "centre button", "central push button", "autopilot on or off", tokens::centre_lamp,
     event_word::flip, 0, 0, 1},
    {events::apr, "APR button", "APR button", "approach on or off", tokens::apr, event_word::flip, 0, 0, 1},
    {events::left_toggle, "left toggle", "left toggle knob", "the left toggle on or off", tokens::left_toggle,
     event_word::flip, 0, 0, 1},
    {events::right_toggle, "right toggle", "right toggle knob", "the right toggle on or off", tokens::right_toggle,
     event_word::flip, 0, 0, 1},
};

}  // namespace

std::span<const token_word> token_words() { return token_table; }

// A linear scan over the table's few rows; an ID listed nowhere gives null.
const token_word* token_word_of(ID32 token) {
    const auto* w = std::find_if(std::begin(token_table), std::end(token_table),
                                 [&](const token_word& w) { return w.token == token; });
    return w == std::end(token_table) ? nullptr : w;
}

std::span<const event_word> event_words() { return event_table; }

// As for tokens: the first row with the ID, or null.
const event_word* event_word_of(ID32 event) {
    const auto* w = std::find_if(std::begin(event_table), std::end(event_table),
                                 [&](const event_word& w) { return w.event == event; });
    return w == std::end(event_table) ? nullptr : w;
}

}  // namespace gauge_host
