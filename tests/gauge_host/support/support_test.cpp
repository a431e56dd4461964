// The host's plain helpers: numbers as users write them, and text made
// printable.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "support/display.h"
#include "support/numbers.h"

using namespace gauge_host;

namespace {

// NaN never compares equal to itself, so the round-trip loop below only requires that its text
// parses back and skips the equality check.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// A leading zero does not switch to octal, so "0107" and "010" read as 107 and 10; "0x3E9" is hex
// 1001, one past the upper bound, and fails just as "-1001" does.
TEST(numbers, whole_numbers_are_decimal_or_0x_hex_and_a_leading_zero_is_decimal) {
    const struct {
        const char* text;
        std::optional<long> value;  // within -1000 .. 1000
    } cases[] = {
        {"107", 107},   {"0107", 107}, {"010", 10},   {"0", 0},        {"-8", -8},
        {"+8", 8},      {"0x6B", 107}, {"0X6b", 107}, {"-0x10", -16},  {"0x", std::nullopt},
        {"08", 8},      {"09", 9},     {"1e2", std::nullopt}, {"12a", std::nullopt},
        {"", std::nullopt}, {" 5", std::nullopt}, {"0x3E9", std::nullopt}, {"-1001", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The whole text must be a number: a leading space, trailing letters, an exponent or a
        // bare "0x" give nullopt, and a digit string too long for a long fails rather than wraps.
        EXPECT_EQ(parse_integer(c.text, -1000, 1000), c.value);
    }
    // The token before '=' is read by the same rule, so "0107" gives token 107, not an octal
    // value.
    EXPECT_EQ(parse_token_setting("0107=90"), (std::pair<std::uint32_t, double>{107, 90.0}));
}

TEST(numbers, an_exact_number_is_the_shortest_text_that_reads_back_the_same) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {204.032, "204.032"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100000.0, "100000"},
        {-0.5, "-0.5"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {1e15, "1000000000000000"},
        {1e17, "1e+17"},
        {0.0001, "0.0001"},
        {1.5e-7, "1.5e-07"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {nan_value, "nan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(exact_number(c.value), c.text);
        // Each expected text must also read back to the identical double, so "shortest" means
        // shortest that still round-trips; 0.1 + 0.2 needs all 17 digits.
        const auto back = parse_value(exact_number(c.value));
        ASSERT_TRUE(back.has_value());
        if (!std::isnan(c.value)) EXPECT_EQ(*back, c.value);
    }
}

TEST(messages, printable_escapes_control_characters_and_cuts_long_text) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"tab\there\r\n", "tab\\there\\r\\n"},
        {std::string("nul\0bell\x07", 9), "nul\\x00bell\\x07"},
        {std::string(250, 'a'), std::string(200, 'a') + "..."},
        // Never cut inside a character: 199 bytes, then a 3-byte one.
        {std::string(199, 'a') + "\xE6\x9D\xBF" + "tail", std::string(199, 'a') + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.substr(0, 20));
        // Output keeps at most 200 bytes, then "...". The 3-byte character starting at byte 199
        // would cross that limit, so the cut falls back to 199 bytes.
        EXPECT_EQ(gauge_host::printable(c.in), c.out);
    }
}

}  // namespace
