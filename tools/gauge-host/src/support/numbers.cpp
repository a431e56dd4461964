/*
 * Reads numbers typed on the command line or in scripts, and prints doubles for listings or for
 * reading back. parse_token narrows parse_integer to tokens, and parse_token_setting pairs it with
 * parse_value across the first '='. exact_number checks each printing it tries with parse_value.
 */
#include "support/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <string_view>

namespace gauge_host {

std::optional<long> parse_integer(const std::string& s, long lo, long hi) {
    std::size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) ++i;
    unsigned base = 10;
    // The hex prefix counts only with a digit after it: "0x" alone stays decimal and then fails at
    // 'x', while "-0x10" reads as -16.
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
    if (i == s.size()) return std::nullopt;
    unsigned long long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = unsigned(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
        else return std::nullopt;
        v = v * base + digit;
        if (v > (1ull << 62)) return std::nullopt;  // far out of any range asked for, and no wrap
    }
    const long long value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    if (value < lo || value > hi) return std::nullopt;
    return long(value);
}

std::optional<std::uint32_t> parse_token(const std::string& s) {
    const auto v = parse_integer(s, 1, 0x7FFFFFFF);
    if (!v) return std::nullopt;
    return std::uint32_t(*v);
}

std::optional<double> parse_value(const std::string& s) {
    // strtod reads nothing from empty text yet leaves end at its terminator, so without this check
    // "" would pass as 0.
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (*end) return std::nullopt;
    return v;
}

std::string hex(std::uint32_t v, int digits) {
    char buf[16];
    // A width of zero pads nothing: hex(107) is "0x6B", hex(107, 4) is "0x006B".
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, unsigned(v));
    return buf;
}

std::string number(double v) {
    std::ostringstream s;
    s << std::setprecision(10) << v;
    return s.str();
}

std::string exact_number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    // The fewest significant digits that read back, from the shortest
    // scientific form; a whole number of up to seventeen digits is written
    // out rather than as 1e+05.
    char buf[40];
    const auto sci = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, std::size_t(sci.ptr - buf));
    const std::size_t e = s.find('e');
    int digits = 0;
    // Counts the mantissa's digits, skipping sign and point: "-1.5e+00" gives 2.
    for (std::size_t i = 0; i < e; ++i) digits += s[i] >= '0' && s[i] <= '9';
    const int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
    // Worked: 100000 prints as "1e+05", one digit with exponent 5, so precision 6 writes "100000";
    // 1.5e20, exponent past 16, keeps its two digits.
    int precision = exponent >= 0 && exponent < 17 ? std::max(digits, exponent + 1) : digits;
    std::string text;
    for (; precision <= 17; ++precision) {
        const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
        text.assign(buf, written.ptr);
        // Seventeen significant digits identify any double, so the loop ends with a text that
        // reads back.
        if (parse_value(text) == v) break;
    }
    return text;
}

std::optional<std::pair<std::uint32_t, double>> parse_token_setting(const std::string& s) {
    const auto eq = s.find('=');
    // Example: "0x6B=90" gives token 107 and value 90.
    if (eq == std::string::npos) return std::nullopt;
    const auto token = parse_token(s.substr(0, eq));
    const auto value = parse_value(s.substr(eq + 1));
    if (!token || !value) return std::nullopt;
    return std::pair{*token, *value};
}

}  // namespace gauge_host
