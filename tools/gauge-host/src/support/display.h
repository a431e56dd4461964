// Text the host did not write itself (paths, script lines, panel files,
// module strings) made safe to print on one line: in UTF-8 whatever code
// page it came in, control characters escaped, long text cut with an
// ellipsis. One rule for every byte, whether the text goes into a string
// or, where the heap cannot be trusted (a report after a module's crash),
// into a fixed buffer.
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

// How printable_into treats white space.
enum class white_space {
    escaped,   // as printable: \n, \t, \r escaped, spaces kept
    collapsed  // runs of white space one space, none at either end: a
               // module's text as one clause of a one-line report
};

// The same rule into out, which holds room bytes (at least max + 8),
// without the heap: returns the length written, out zero-ended.
std::size_t printable_into(char* out, std::size_t room, const char* s, std::size_t n, std::size_t max,
                           white_space spaces = white_space::escaped);

}  // namespace gauge_host
