#include "window/show_cursors.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace gauge_host {

namespace {

enum class arrow { none, down, left, right };

struct cursor_row {
    UINT32 code;
    LPCSTR system;  // a system cursor, or null where one is drawn
    arrow drawn;
};

// Windows has an up arrow but no down, left or right one: those are drawn.
const cursor_row rows[] = {
    {CURSOR_NONE, IDC_ARROW, arrow::none},      {CURSOR_NORMAL, IDC_ARROW, arrow::none},
    {CURSOR_UPARROW, IDC_UPARROW, arrow::none}, {CURSOR_DOWNARROW, nullptr, arrow::down},
    {CURSOR_LEFTARROW, nullptr, arrow::left},   {CURSOR_RIGHTARROW, nullptr, arrow::right},
    {CURSOR_HAND, IDC_HAND, arrow::none},       {CURSOR_CROSSHAIR, IDC_CROSS, arrow::none},
    {CURSOR_GRAB, IDC_SIZEALL, arrow::none},
};

// A 32 x 32 monochrome arrow: a triangle head and a shaft, pointing down,
// then turned. Black with a white rim, hot spot on the tip.
HCURSOR draw_arrow(arrow a) {
    constexpr int n = 32;
    bool shape[n][n] = {}, rim[n][n] = {};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool head = y >= 16 && y <= 29 && std::abs(x - 16) <= 29 - y;
            const bool shaft = y >= 3 && y < 16 && x >= 13 && x <= 19;
            shape[y][x] = head || shaft;
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int dy = -1; dy <= 1 && !shape[y][x]; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy >= 0 && yy < n && xx >= 0 && xx < n && shape[yy][xx]) rim[y][x] = true;
                }
    // Turn the downward arrow: (x, y) of the result reads (sx, sy).
    auto source = [&](int x, int y, int& sx, int& sy) {
        switch (a) {
        case arrow::left: sx = y, sy = n - 1 - x; break;   // tip to the left
        case arrow::right: sx = n - 1 - y, sy = x; break;  // tip to the right
        default: sx = x, sy = y; break;
        }
    };
    BYTE and_mask[n * n / 8], xor_mask[n * n / 8];
    std::memset(and_mask, 0xFF, sizeof and_mask);
    std::memset(xor_mask, 0, sizeof xor_mask);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int sx, sy;
            source(x, y, sx, sy);
            const int bit = y * n + x;
            const BYTE mask = BYTE(0x80 >> (bit % 8));
            if (shape[sy][sx]) and_mask[bit / 8] &= BYTE(~mask);  // black
            if (rim[sy][sx]) and_mask[bit / 8] &= BYTE(~mask), xor_mask[bit / 8] |= mask;  // white
        }
    const POINT tip = a == arrow::left ? POINT{2, 16} : a == arrow::right ? POINT{29, 16} : POINT{16, 29};
    return CreateCursor(GetModuleHandleA(nullptr), tip.x, tip.y, n, n, and_mask, xor_mask);
}

}  // namespace

HCURSOR cursor_for(UINT32 code) {
    static std::array<HCURSOR, std::size(rows)> made{};
    std::size_t i = 0;
    while (i < std::size(rows) && rows[i].code != code) ++i;
    if (i == std::size(rows)) i = 1;  // CURSOR_NORMAL
    if (!made[i]) {
        const cursor_row& r = rows[i];
        made[i] = r.system ? LoadCursor(nullptr, r.system) : draw_arrow(r.drawn);
        if (!made[i]) made[i] = LoadCursor(nullptr, IDC_ARROW);
    }
    return made[i];
}

}  // namespace gauge_host
