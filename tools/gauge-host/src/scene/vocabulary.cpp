#include "scene/vocabulary.h"

#include <algorithm>

namespace gauge_host {

namespace {

const token_word token_table[] = {
    {tokens::heading, "heading", 0, 359, "the aircraft's heading: the lower compass strip"},
    {tokens::centre_lamp, "autopilot", 0, 1, "the autopilot is engaged: the centre button's lamp"},
    {tokens::left_toggle, "heading-mode", 0, 1, "heading mode is engaged: the left toggle's lamp"},
    {tokens::heading_select, "heading-bug", 0, 359, "the heading bug: the upper strip and the left readout"},
    {tokens::right_toggle, "right-toggle", 0, 1, "the right toggle's lamp"},
    {tokens::altitude_select, "altitude-select", 0, altitude_select_max, "altitude select: the right readout"},
    {tokens::apr, "approach", 0, 1, "approach mode: the APR button's lamp"},
    {tokens::right_fuel, "right-fuel", 0, 310, "the right tank: Cisterna_R's needle"},
    {tokens::left_fuel, "left-fuel", 0, 310, "the left tank: Cisterna_L's needle"},
};

const event_word event_table[] = {
    {events::heading_select_up, "heading select up", tokens::heading_select, event_word::step_wrapping, +1, 0, 360},
    {events::heading_select_down, "heading select down", tokens::heading_select, event_word::step_wrapping, -1, 0,
     360},
    {events::altitude_select_up, "altitude select up", tokens::altitude_select, event_word::step_held, +100, 0,
     altitude_select_max},
    {events::altitude_select_down, "altitude select down", tokens::altitude_select, event_word::step_held, -100, 0,
     altitude_select_max},
    {events::centre_button, "centre button", tokens::centre_lamp, event_word::flip, 0, 0, 1},
    {events::apr, "APR button", tokens::apr, event_word::flip, 0, 0, 1},
    {events::left_toggle, "left toggle", tokens::left_toggle, event_word::flip, 0, 0, 1},
    {events::right_toggle, "right toggle", tokens::right_toggle, event_word::flip, 0, 0, 1},
};

}  // namespace

std::span<const token_word> token_words() { return token_table; }

const token_word* token_word_of(ID32 token) {
    const auto* w = std::find_if(std::begin(token_table), std::end(token_table),
                                 [&](const token_word& w) { return w.token == token; });
    return w == std::end(token_table) ? nullptr : w;
}

std::span<const event_word> event_words() { return event_table; }

const event_word* event_word_of(ID32 event) {
    const auto* w = std::find_if(std::begin(event_table), std::end(event_table),
                                 [&](const event_word& w) { return w.event == event; });
    return w == std::end(event_table) ? nullptr : w;
}

}  // namespace gauge_host
