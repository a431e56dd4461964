// Letter case in ASCII only: the names the host compares (extensions,
// section and key names of panel.cfg, device names) are ASCII, and a
// locale's own rules would fold other bytes of a UTF-8 name.
#pragma once

#include <string>

namespace gauge_host {

std::string ascii_lower(std::string s);
std::string ascii_upper(std::string s);
// Whether s ends with end, letter case aside.
bool ends_with_ignoring_case(const std::string& s, const std::string& end);

}  // namespace gauge_host
