// The host's rules on plain values: calibration degrees, the needle's
// angle, the strip offset, the icon index, the hit test and tooltip
// formats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "interface/rules.h"

using namespace gauge_host;

namespace {

// NaN is fed to each rule below to check that it settles on a fixed end rather than passing NaN
// on: the first entry, the start of the strip, or image 0.
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Picture y grows downward, so around the centre {10, 10} the point {10, 0} is up. For the fuel
// dial's 0 mark, dx = -39 and dy = 101, which gives 180 + atan(39/101) ≈ 201.11. The point {9,
// -1000} lies just left of up, at 360 - 0.057; it must stay below 360 and not wrap to 0.
TEST(direction_degrees, clockwise_from_straight_up) {
    const struct {
        const char* name;
        PIXPOINT point;
        double degrees;
    } cases[] = {
        {"up", {10, 0}, 0.0},
        {"right", {20, 10}, 90.0},
        {"down", {10, 20}, 180.0},
        {"left", {0, 10}, 270.0},
        {"up-left stays below 360", {9, -1000}, 359.94},
        {"the centre itself", {10, 10}, 0.0},
        {"fuel dial's 0 mark", {-29, 111}, 201.11},
        {"fuel dial's 120 mark", {51, 110}, 157.71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case also checks the range [0, 360). For the centre itself, with no direction,
        // that means 0.
        const double d = direction_degrees({10, 10}, c.point);
        EXPECT_NEAR(d, c.degrees, 0.01);
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 360.0);
    }
}

// Each entry gets a zero point; these cases give only values and degrees.
std::vector<NONLINEARITY> table(std::initializer_list<std::pair<double, double>> value_degrees) {
    std::vector<NONLINEARITY> t;
    for (auto [v, d] : value_degrees) t.push_back({{0, 0}, v, d});
    return t;
}

// The fuel table runs clockwise from 201.1 to 157.7, a span of 316.6 that passes through 0. Half
// way, at value 155, that gives 201.1 + 158.3 = 359.4. In the plain table, 25 lies half way
// between 10 and 40, so the angle is 60 + 90 = 150.
TEST(needle_angle, interpolates_clockwise_and_holds_at_the_ends) {
    const auto fuel = table({{0, 201.1}, {310, 157.7}});  // over the top, through 0
    const auto plain = table({{0, 30}, {10, 60}, {40, 240}});
    const struct {
        const char* name;
        const std::vector<NONLINEARITY>& t;
        double value, degrees;
    } cases[] = {
        {"first entry", fuel, 0, 201.1},
        {"last entry", fuel, 310, 157.7},
        {"half way turns through 0, not back through 180", fuel, 155, 359.4},
        {"below the first entry holds it", fuel, -40, 201.1},
        {"beyond the last entry holds it", fuel, 400, 157.7},
        {"NaN rests on the first entry", fuel, nan_value, 201.1},
        {"second stretch of an uneven table", plain, 25, 150},
        {"first stretch", plain, 5, 45},
        {"an inner entry exactly", plain, 10, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(needle_angle(c.t, c.value), c.degrees, 1e-9);
    }
}

// Value 10 matches the first of the two entries at 10, so the angle is 90. Value 15 lies between
// the second one (180) and 20 (270), which gives 225.
TEST(needle_angle, equal_neighbouring_values_jump_without_dividing_by_zero) {
    const auto t = table({{0, 0}, {10, 90}, {10, 180}, {20, 270}});
    EXPECT_DOUBLE_EQ(needle_angle(t, 10), 90.0);
    EXPECT_DOUBLE_EQ(needle_angle(t, 15), 225.0);
}

// The travel is 387 - 85 = 302, the strip width less the window. Value 179.5 sits (359 - 179.5) /
// 359 = 0.5 of the way along the falling range, so the offset is 151.
TEST(strip_offset, moves_linearly_within_the_range_and_holds_outside) {
    const FLOAT64 heading[2] = {359.0, 0.0};  // falling range: left end at 359
    const FLOAT64 none[2] = {0.0, 0.0};
    const struct {
        const char* name;
        const FLOAT64 (&range)[2];
        double value, offset;
    } cases[] = {
        {"first value shows the left end", heading, 359.0, 0.0},
        {"second value shows the right end", heading, 0.0, 302.0},
        {"in between, in proportion", heading, 179.5, 151.0},
        {"past the second value holds the end", heading, -10.0, 302.0},
        {"past the first value holds the start", heading, 365.0, 0.0},
        {"NaN holds the start", heading, nan_value, 0.0},
        {"an empty range does not travel", none, 50.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(strip_offset(c.value, c.range, 387, 85), c.offset, 1e-9);
    }
}

// The value is truncated, then clamped to 0..count-1. So 2.5 of 2 gives 1, 1e300 of 3 gives 2, and
// both -0.5 and NaN give 0.
TEST(icon_index, truncates_toward_zero_within_the_images) {
    const struct {
        double value;
        UINT32 count, index;
    } cases[] = {
        {0, 2, 0},     {1, 2, 1},    {0.99, 2, 0},  {1.5, 2, 1},   {2.5, 2, 1},
        {-1, 2, 0},    {-0.5, 2, 0}, {2.7, 3, 2},   {1.999, 3, 1}, {1e300, 3, 2},
        {nan_value, 3, 0}, {5, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " of " << c.count);
        EXPECT_EQ(icon_index(c.value, c.count), c.index);
    }
}

TEST(hit_test, takes_the_first_child_in_list_order_that_holds_point_and_button) {
    // Boxes are x, y, width, height relative to the gauge: {10, 10, 10, 10} covers 10..19. The
    // record after EOL would answer the right button at {1, 1} if it were read.
    const MOUSERECT list[] = {
        {.rect_type = MOUSE_RECT_PARENT, .relative_box = {0, 0, 0, 0}, .mouse_flags = MOUSE_LEFTSINGLE},
        {.rect_type = MOUSE_RECT_USER, .relative_box = {0, 0, 0, 0}, .mouse_flags = MOUSE_LEFTSINGLE},
        {.rect_type = MOUSE_RECT_CHILD, .relative_box = {10, 10, 10, 10}, .mouse_flags = MOUSE_LEFTSINGLE},
        {.rect_type = MOUSE_RECT_CHILD, .relative_box = {15, 15, 10, 10},
         .mouse_flags = MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE},
        {.rect_type = MOUSE_RECT_CHILD, .relative_box = {0, 0, 0, 0}, .mouse_flags = MOUSE_MIDDLESINGLE},
        {.rect_type = MOUSE_RECT_END_PARENT},
        {.rect_type = MOUSE_RECT_EOL},
        {.rect_type = MOUSE_RECT_CHILD, .relative_box = {0, 0, 0, 0}, .mouse_flags = MOUSE_RIGHTSINGLE},
    };
    // The gauge size bounds the all-zero box, so that box covers 0..39 on each axis and x = 40
    // falls outside.
    const PIXPOINT gauge = {40, 40};
    const struct {
        const char* name;
        PIXPOINT point;
        FLAGS32 button;
        int area;
    } cases[] = {
        {"inside the first child only", {12, 12}, MOUSE_LEFTSINGLE, 2},
        {"where two overlap, the earlier", {16, 16}, MOUSE_LEFTSINGLE, 2},
        {"where two overlap, the one that takes the button", {16, 16}, MOUSE_RIGHTSINGLE, 3},
        {"a box's last pixel is inside", {19, 19}, MOUSE_LEFTSINGLE, 2},
        {"one past a box is outside", {25, 25}, MOUSE_LEFTSINGLE, -1},
        {"the parent and user records never answer", {1, 1}, MOUSE_LEFTSINGLE, -1},
        {"the all-zero box is the whole gauge", {39, 0}, MOUSE_MIDDLESINGLE, 4},
        {"the whole gauge ends at its size", {40, 0}, MOUSE_MIDDLESINGLE, -1},
        {"records after the end are not read", {1, 1}, MOUSE_RIGHTSINGLE, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is the index of the matching record in the list, or -1 when no child takes
        // the point and button.
        EXPECT_EQ(hit_test(list, c.point, c.button, gauge), c.area);
    }
}

// Only a format with exactly one %d or %f conversion is accepted, with flags, width, precision and
// literal %% allowed. A '*' width, %s, %n, two conversions, no conversion at all, or a null format
// each give invalid.
TEST(tooltip_format, only_a_single_numeric_conversion_is_trusted) {
    const struct {
        const char* format;
        tooltip_format kind;
    } cases[] = {
        {"%.1f", tooltip_format::floating}, {"%5.0f litres", tooltip_format::floating},
        {"%d%%", tooltip_format::integer},  {"%03d", tooltip_format::integer},
        {"%s", tooltip_format::invalid},    {"%n", tooltip_format::invalid},
        {"%f %f", tooltip_format::invalid}, {"%*d", tooltip_format::invalid},
        {"no conversion", tooltip_format::invalid}, {nullptr, tooltip_format::invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format ? c.format : "null");
        EXPECT_EQ(classify_tooltip_format(c.format), c.kind);
    }
}

}  // namespace
