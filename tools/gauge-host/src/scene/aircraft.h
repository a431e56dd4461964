// The little aircraft behind every command: it answers the autopilot
// panel's events between frames, as the event table of the vocabulary
// says, so that a click shows on the next picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "scene/vocabulary.h"

namespace gauge_host {

// What the aircraft does with one event; false for one it does not know.
bool answer_event(ID32 event, std::map<ID32, double>& tokens);

// One line per event the aircraft knows, for --help.
std::vector<std::string> aircraft_vocabulary();
// The paragraph of a script command's help on the aircraft.
std::string aircraft_help();

}  // namespace gauge_host
