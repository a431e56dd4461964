/*
 * Folds the letters A to Z and a to z alone; every other byte, UTF-8 included, passes unchanged.
 */
#include "support/ascii.h"

namespace gauge_host {

std::string ascii_lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

bool ends_with_ignoring_case(const std::string& s, const std::string& end) {
    // The size test comes first, so substr never starts before the string.
    return s.size() >= end.size() && ascii_lower(s.substr(s.size() - end.size())) == ascii_lower(end);
}

}  // namespace gauge_host
