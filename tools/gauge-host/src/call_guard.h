// What a call into the module is doing, for the crash report.
#pragma once

#include <string>

namespace gauge_host {

// A fixed text and, where not 0, the element or mouse record number.
// Cheap, as it is set for every callback of every frame.
void set_call_context(const char* what, int number = 0);
std::string call_context();

}  // namespace gauge_host
