// Text the host did not write itself (paths, script lines, panel files,
// module strings) made safe to print on one line: in UTF-8 whatever code
// page it came in, control characters escaped, long text cut with an
// ellipsis.
#pragma once

#include <cstddef>
#include <string>

namespace gauge_host {

inline constexpr std::size_t display_width = 200;

// s itself where it is valid UTF-8; else s read as Windows-1252, the code
// page panel files and modules are written in on most machines, in UTF-8.
std::string utf8_text(const std::string& s);

// utf8_text(s) with control characters as \n, \t, \r or \xNN and, beyond
// max bytes, cut at a character boundary and ended by "...".
std::string printable(const std::string& s, std::size_t max = display_width);

}  // namespace gauge_host
