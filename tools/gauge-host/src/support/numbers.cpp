#include "numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace gauge_host {

std::optional<long> parse_integer(const std::string& s, long lo, long hi) {
    if (s.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (errno || *end || v < lo || v > hi) return std::nullopt;
    return long(v);
}

std::optional<ID32> parse_token(const std::string& s) {
    const auto v = parse_integer(s, 1, 0x7FFFFFFF);
    if (!v) return std::nullopt;
    return ID32(*v);
}

std::optional<double> parse_value(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end) return std::nullopt;
    return v;
}

std::string hex(std::uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, unsigned(v));
    return buf;
}

std::string number(double v) {
    std::ostringstream s;
    s << std::setprecision(10) << v;
    return s.str();
}

std::optional<std::pair<ID32, double>> parse_token_setting(const std::string& s) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const auto token = parse_token(s.substr(0, eq));
    const auto value = parse_value(s.substr(eq + 1));
    if (!token || !value) return std::nullopt;
    return std::pair{*token, *value};
}

}  // namespace gauge_host
