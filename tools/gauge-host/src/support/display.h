// Text the host did not write itself (paths, script lines, module strings)
// made safe to print on one line: control characters escaped, long text
// cut with an ellipsis.
#pragma once

#include <cstddef>
#include <string>

namespace gauge_host {

inline constexpr std::size_t display_width = 200;

// s with control characters as \n, \t, \r or \xNN and, beyond max bytes,
// cut at a character boundary and ended by "...".
std::string printable(const std::string& s, std::size_t max = display_width);

}  // namespace gauge_host
