/*
 * Pure geometry and parsing for the host: angles for points and needles, strip offsets and icon
 * indices from element values, mouse hit testing, and tooltip format checks. Each function takes
 * plain values and returns a clamped or default result for NaN, empty or out of range input
 * instead of failing.
 */
#include "interface/rules.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace gauge_host {

double direction_degrees(PIXPOINT centre, PIXPOINT point) {
    const double dx = point.x - centre.x;
    const double dy = point.y - centre.y;
    if (dx == 0 && dy == 0) return 0.0;
    // y grows downward, so "up" is -dy; atan2(dx, up) turns clockwise.
    double deg = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
    if (deg < 0) deg += 360.0;
    // Rounding can make 360 plus a tiny negative come out as exactly 360.0, which would fall
    // outside [0, 360).
    if (deg >= 360.0) deg -= 360.0;
    return deg;
}

double needle_angle(std::span<const NONLINEARITY> table, double value) {
    if (table.empty()) return 0.0;
    if (std::isnan(value) || value <= table.front().value) return table.front().degrees;
    if (value >= table.back().value) return table.back().degrees;
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        const NONLINEARITY& lo = table[i];
        const NONLINEARITY& hi = table[i + 1];
        if (value > hi.value) continue;
        // A pair that does not rise in value goes straight to the upper entry's angle instead of
        // dividing by zero or a negative span.
        if (hi.value <= lo.value) return hi.degrees;
        const double t = (value - lo.value) / (hi.value - lo.value);
        // The sweep is the clockwise turn from lo to hi in [0, 360): from 350 to 10 degrees it is
        // 20, so t = 0.5 gives fmod(350 + 10, 360) = 0.
        const double sweep = std::fmod(std::fmod(hi.degrees - lo.degrees, 360.0) + 360.0, 360.0);
        double deg = std::fmod(lo.degrees + t * sweep, 360.0);
        if (deg < 0) deg += 360.0;
        return deg;
    }
    return table.back().degrees;
}

double strip_offset(double value, const FLOAT64 (&range)[2], int strip_extent, int window_extent) {
    const double span = range[1] - range[0];
    // Equal or non-finite range ends, or a NaN value, leave the window at offset 0.
    if (span == 0 || !std::isfinite(span) || std::isnan(value)) return 0.0;
    double f = (value - range[0]) / span;
    if (std::isnan(f) || f < 0) f = 0;
    if (f > 1) f = 1;
    // With range [0, 100], value 25, strip 400 and window 100: f = 0.25 and the offset is 0.25 *
    // 300 = 75.
    return f * double(strip_extent - window_extent);
}

UINT32 icon_index(double value, UINT32 icon_count) {
    // Values below 1, negatives and NaN included, pick image 0.
    if (icon_count == 0 || std::isnan(value) || value < 1.0) return 0;
    if (value >= double(icon_count - 1)) return icon_count - 1;
    // With 5 icons, 2.9 gives 2 and 7.0 is caught above as 4.
    return UINT32(value);  // truncation toward zero
}

bool box_holds(const PIXBOX& box, PIXPOINT point, PIXPOINT gauge_size) {
    // The all-zero box covers (0, 0) up to one short of gauge_size on each axis.
    if (box.x == 0 && box.y == 0 && box.w == 0 && box.h == 0)
        return point.x >= 0 && point.y >= 0 && point.x < gauge_size.x && point.y < gauge_size.y;
    // Wide arithmetic: a box near the end of the integers must not wrap.
    return point.x >= box.x && point.x < (long long)box.x + box.w && point.y >= box.y &&
           point.y < (long long)box.y + box.h;
}

int hit_test(std::span<const MOUSERECT> list, PIXPOINT point, FLAGS32 button, PIXPOINT gauge_size) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MOUSERECT& r = list[i];
        // The walk stops at the first EOL; only CHILD records whose flags include the button can
        // match, so PARENT, END_PARENT and USER records are skipped.
        if (r.rect_type == MOUSE_RECT_EOL) break;
        if (r.rect_type != MOUSE_RECT_CHILD || !(r.mouse_flags & button)) continue;
        if (box_holds(r.relative_box, point, gauge_size)) return int(i);
    }
    return -1;
}

tooltip_format classify_tooltip_format(const char* format) {
    if (!format) return tooltip_format::invalid;
    tooltip_format kind = tooltip_format::invalid;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        // "%%" is a literal percent and uses no argument.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        // A second conversion would read a second argument, so the whole format is refused.
        if (kind != tooltip_format::invalid) return tooltip_format::invalid;  // a second one
        ++p;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        // Flags, width and precision were skipped above but no length modifier is, so "%ld" stops
        // on 'l' and is refused.
        if (*p && std::strchr("eEfFgGaA", *p))
            kind = tooltip_format::floating;
        else if (*p && std::strchr("diouxX", *p))
            kind = tooltip_format::integer;
        else
            return tooltip_format::invalid;
    }
    // A format with no conversion at all stays invalid.
    return kind;
}

bool tooltip_placeholder_at(std::string_view text, std::size_t at, tooltip_placeholder& found) {
    // A '%' as the last character, or one followed by '0' or a non-digit, is not a placeholder.
    if (at + 1 >= text.size() || text[at] != '%' || text[at + 1] < '1' || text[at + 1] > '9') return false;
    // Digits are taken only while n is below 100: "%1234" gives n = 123 with length 4, leaving the
    // '4' as plain text.
    std::size_t n = 0, q = at + 1;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9' && n < 100) n = n * 10 + std::size_t(text[q++] - '0');
    found = {at, q - at, n};
    return true;
}

}  // namespace gauge_host
