// Numbers as users write them and as the host prints them: one parser for
// the command line and scripts, one way of printing for every listing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace gauge_host {

// A whole number in decimal or 0x hex within lo .. hi; a leading zero is
// decimal still, never octal.
std::optional<long> parse_integer(const std::string& s, long lo, long hi);
// A token: a whole number from 1.
std::optional<std::uint32_t> parse_token(const std::string& s);
// A finite or infinite value, or nan; nothing for trailing garbage.
std::optional<double> parse_value(const std::string& s);
// "TOKEN=VALUE", as --set takes it: "107=90", "0x6B=90".
std::optional<std::pair<std::uint32_t, double>> parse_token_setting(const std::string& s);

// 0x-led upper-case hex, padded to digits.
std::string hex(std::uint32_t v, int digits = 0);
// A double with up to ten significant digits.
std::string number(double v);
// The shortest text that parse_value reads back as the same double: for
// what is written to be read again, such as a recorded session.
std::string exact_number(double v);

}  // namespace gauge_host
