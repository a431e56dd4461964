// The example panel composed, and checked by what the picture must show:
// the background stretched over the whole window, each gauge scaled into
// its box with its transparent parts showing the panel, and a hatched
// placeholder where a module is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host_test_support.h"
#include "panel/panel_scene.h"
#include "panel_test_support.h"
#include "scene/scene_runner.h"
#include "support/errors.h"

using namespace gauge_host;

namespace {

// Each test starts from the example panel as SetUp loads it, calls compose_scene, and checks the
// canvas it returns. Several tests compose a copy of the scene with its gauges cleared. Any pixel
// that differs between that bare canvas and the full one is then counted against the gauge boxes.
// Scaling blends colours, so checks on the example panel sample pixels, use tolerances and require
// percentages rather than exact matches. Exact pixel values are checked only on small scenes built
// by hand.
const std::string example_cfg = std::string(GAUGE_HOST_EXAMPLE_DIR) + "/panel.cfg";

// One expected gauge placement in window pixels, with a label used as the trace for its checks.
struct placed {
    const char* what;
    PIXBOX box;
    bool transparent_parts;  // some of its box must still show the panel
};

// As examples/panel/panel.cfg places them.
const placed example_gauges[] = {
    {"Aquilo at its own size", {70, 150, 146, 179}, false},
    {"Cisterna_L, width only", {270, 160, 150, 150}, true},
    {"Cisterna_R, width and height", {440, 160, 150, 150}, true},
    {"the missing clock", {630, 175, 120, 120}, false},
};

// Half-open test: the box {70, 150, 146, 179} holds x from 70 to 215, so x = 216 is already
// outside.
bool inside(const PIXBOX& b, int x, int y) { return x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h; }

// Only r, g and b are compared, each within the tolerance; alpha is ignored, so callers that care
// about opacity check it separately.
bool close_to(const rgba& a, const rgba& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class example_panel : public ::testing::Test {
protected:
    // Window 0, not a virtual cockpit, with the built gauge folder as the only --gauges folder.
    // warnings.front() sits in the failure message, which gtest evaluates only when the
    // expectation fails, that is when warnings is not empty.
    void SetUp() override {
        std::vector<std::string> warnings;
        s = load_panel_scene(example_cfg, 0, false, {{GAUGE_DIST_DIR}}, warnings);
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        // The token values are set here, before any compose, so every test draws the gauges in the
        // same state.
        s.tokens[304] = 155;  // the left tank half full
        s.tokens[107] = 90;
    }
    // A fresh scene for each test; variants (bare, unlit, dark) are copies of it, so the panel is
    // never reloaded within a test.
    scene s;
};

TEST_F(example_panel, the_background_is_stretched_over_the_whole_window) {
    ASSERT_TRUE(s.background);
    const image& bitmap = *s.background;
    ASSERT_EQ(bitmap.width, 640);
    // One size_mm value: the window's height follows the bitmap's shape.
    ASSERT_EQ(s.width, 800);
    // The bitmap is 640 x 360 (its last pixel is (639, 359) below), so a width of 800 gives 800 *
    // 360 / 640 = 450.
    ASSERT_EQ(s.height, 450);
    // Clearing the gauges leaves only the background to draw.
    scene bare = s;
    bare.gauges.clear();
    const canvas c = compose_scene(bare, 1);
    ASSERT_EQ(c.width, 800);
    ASSERT_EQ(c.height, 450);
    // Every window pixel shows the bitmap pixel at the same place of the
    // picture, bar the blend where two colours meet.
    int points = 0, matching = 0;
    // Every 7th pixel each way gives 115 x 65 = 7475 samples. Integer division maps each one back
    // to the bitmap: x = 7 reads bitmap column 7 * 640 / 800 = 5.
    for (int y = 0; y < c.height; y += 7)
        for (int x = 0; x < c.width; x += 7) {
            ++points;
            const rgba& want = bitmap.at(x * bitmap.width / c.width, y * bitmap.height / c.height);
            matching += c.at(x, y).a == 255 && close_to(c.at(x, y), want, 24);
        }
    // With 7475 samples, more than 7250 must be opaque and within 24 of the bitmap.
    EXPECT_GT(matching, points * 97 / 100) << matching << " of " << points;
    // (799 * 640 / 800, 449 * 360 / 450) is (639, 359): the last window pixel must show the
    // bitmap's last pixel.
    EXPECT_TRUE(close_to(c.at(799, 449), bitmap.at(639, 359), 24)) << "the bitmap reaches the far corner";
}

TEST_F(example_panel, each_gauge_is_scaled_into_its_box_and_keeps_its_transparency) {
    scene bare = s;
    bare.gauges.clear();
    const canvas panel = compose_scene(bare, 1);
    const canvas c = compose_scene(s, 1);
    ASSERT_EQ(s.gauges.size(), std::size(example_gauges));
    struct extent {
        // 1 << 20 is larger than any window coordinate, so the first changed pixel sets x0 and y0.
        // x1 and y1 are exclusive edges.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, changed = 0;
    } seen[std::size(example_gauges)];
    int outside = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // A gauge pixel drawn in the panel's own colour counts as unchanged, which is one
            // reason the thresholds below leave slack.
            if (c.at(x, y) == panel.at(x, y)) continue;
            bool in_a_box = false;
            // There is no break, so a pixel inside several boxes is counted for each of them.
            for (std::size_t i = 0; i < std::size(example_gauges); ++i)
                if (inside(example_gauges[i].box, x, y)) {
                    extent& e = seen[i];
                    e.x0 = std::min(e.x0, x), e.y0 = std::min(e.y0, y);
                    e.x1 = std::max(e.x1, x + 1), e.y1 = std::max(e.y1, y + 1);
                    ++e.changed;
                    in_a_box = true;
                }
            outside += !in_a_box;
        }
    EXPECT_EQ(outside, 0) << "pixels drawn outside every box";
    for (std::size_t i = 0; i < std::size(example_gauges); ++i) {
        const placed& g = example_gauges[i];
        const extent& e = seen[i];
        SCOPED_TRACE(g.what);
        EXPECT_EQ(s.gauges[i].box.x, g.box.x);
        EXPECT_EQ(s.gauges[i].box.w, g.box.w);
        EXPECT_EQ(s.gauges[i].box.h, g.box.h);
        // Filling its box: from edge to edge, give or take the blend.
        EXPECT_LE(e.x0 - g.box.x, 2);
        EXPECT_LE(e.y0 - g.box.y, 2);
        EXPECT_LE(g.box.x + g.box.w - e.x1, 2);
        EXPECT_LE(g.box.y + g.box.h - e.y1, 2);
        const int area = g.box.w * g.box.h;
        // A round dial in a 150 x 150 box must leave more than 22500 / 8 = 2812 pixels unchanged.
        // Aquilo's 146 x 179 = 26134 pixels need more than 25611 changed.
        if (g.transparent_parts)
            EXPECT_GT(area - e.changed, area / 8) << "a round dial leaves its corners to the panel";
        else
            EXPECT_GT(e.changed, area * 98 / 100);
    }
    // The placeholder is hatched in two colours.
    const PIXBOX clock = example_gauges[3].box;
    // The scan stays 2 pixels inside the clock's box to skip blended edges. Each colour must cover
    // more than 120 * 120 / 5 = 2880 of the 116 * 116 scanned pixels.
    int stripes[2] = {};
    for (int y = clock.y + 2; y < clock.y + clock.h - 2; ++y)
        for (int x = clock.x + 2; x < clock.x + clock.w - 2; ++x) {
            stripes[0] += c.at(x, y) == rgba{150, 40, 40, 255};
            stripes[1] += c.at(x, y) == rgba{60, 60, 60, 255};
        }
    EXPECT_GT(stripes[0], clock.w * clock.h / 5);
    EXPECT_GT(stripes[1], clock.w * clock.h / 5);
}

TEST_F(example_panel, a_larger_scale_draws_the_same_window_with_more_pixels) {
    // At scale 2 the 800 x 450 window becomes 1600 x 900.
    const canvas one = compose_scene(s, 1), two = compose_scene(s, 2);
    ASSERT_EQ(two.width, 1600);
    ASSERT_EQ(two.height, 900);
    int points = 0, matching = 0;
    for (int y = 0; y < one.height; y += 5)
        for (int x = 0; x < one.width; x += 5) {
            ++points;
            const rgba& a = one.at(x, y);
            // Window pixel (x, y) corresponds to (2x, 2y) and (2x + 1, 2y + 1) at scale 2. A match
            // at either counts, since blending can shift a colour by one pixel.
            const rgba& b = two.at(2 * x, 2 * y);
            matching += close_to(a, b, 40) || close_to(a, two.at(2 * x + 1, 2 * y + 1), 40);
        }
    EXPECT_GT(matching, points * 95 / 100) << matching << " of " << points;
}

TEST(panel_compose, the_bitmaps_pure_black_shows_the_world_and_a_window_without_one_its_colour) {
    image bitmap;
    bitmap.width = 2, bitmap.height = 1;
    // The 2 x 1 bitmap stretches over the 4 x 2 window, so columns 0 and 1 show its black pixel
    // and columns 2 and 3 its other pixel.
    bitmap.pixels = {{0, 0, 0, 255}, {90, 100, 110, 255}};
    scene with_bitmap;
    with_bitmap.width = 4, with_bitmap.height = 2;
    with_bitmap.background = bitmap;
    with_bitmap.background_color = rgb32(10, 20, 30);  // not drawn under a bitmap
    const canvas a = compose_scene(with_bitmap, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE(::testing::Message() << "(" << x << ", " << y << ")");
            // Black becomes fully transparent {0, 0, 0, 0}, not the background colour.
            EXPECT_EQ(a.at(x, y), (x < 2 ? rgba{0, 0, 0, 0} : rgba{90, 100, 110, 255}));
        }
    scene bare;
    bare.width = 3, bare.height = 2;
    bare.background_color = rgb32(10, 20, 30);
    // Without a bitmap, scale 2 gives 6 x 4 = 24 opaque pixels, all in background_color.
    const canvas b = compose_scene(bare, 2);
    ASSERT_EQ(b.pixels.size(), 24u);
    for (const rgba& p : b.pixels) EXPECT_EQ(p, (rgba{10, 20, 30, 255}));
}

// The example panel's [Color] says Night=225,117,89: by night the panel's
// bitmap and whatever a gauge draws without IMAGE_USE_BRIGHT take that
// light; what sets the flag (the lit centre lamp) is drawn as by day.
TEST_F(example_panel, by_night_the_panel_darkens_and_what_is_drawn_bright_keeps_its_colours) {
    const RGB32 night = rgb32(225, 117, 89);
    EXPECT_EQ(s.light.night_colour, night) << "read from the panel's [Color]";
    s.tokens[103] = 1;  // the centre lamp lit
    const canvas day = compose_scene(s, 1);
    scene unlit = s;
    unlit.light = scene_light{};
    // A default scene_light must draw exactly what the loaded light draws by day, down to every
    // pixel.
    EXPECT_EQ(compose_scene(unlit, 1).pixels, day.pixels) << "by day, without Day=, nothing changes";
    scene dark = s;
    dark.light.night = true;
    const canvas c = compose_scene(dark, 1);
    const struct {
        const char* what;
        int x, y;
        bool bright;
    } rows[] = {
        {"the panel's bitmap, left of the gauges", 20, 100, false},
        {"the panel's bitmap, below them", 400, 420, false},
        {"Aquilo's background: its title plate", 70 + 44, 150 + 10, false},
        {"Aquilo's background: its frame", 70 + 2, 150 + 90, false},
        {"the lit centre lamp", 70 + 74, 150 + 116, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const rgba was = day.at(row.x, row.y), now = c.at(row.x, row.y);
        // Rows that are not drawn bright must match lit(was, night) within 1. The lamp must keep
        // its day colour.
        const rgba want = row.bright ? was : lit(was, night);
        EXPECT_TRUE(close_to(now, want, 1)) << "by day " << int(was.r) << "," << int(was.g) << "," << int(was.b)
                                            << "; by night " << int(now.r) << "," << int(now.g) << "," << int(now.b);
        // This keeps the test from passing where lit happens to leave a pixel as it was.
        if (!row.bright) EXPECT_NE(now, was) << "the light changed nothing here";
    }
}

TEST(panel_compose, a_window_too_large_for_memory_is_an_error_naming_it) {
    const struct {
        int width, height, scale;
        bool fits;
    } rows[] = {{32768, 1, 1, true}, {32769, 1, 1, false}, {2048, 1, 16, true}, {2048, 2048, 16, false},
                {5793, 5793, 1, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height << " at " << row.scale);
        scene s;
        s.name = "Window07";
        s.width = row.width, s.height = row.height;
        // A throw on a row that fits fails EXPECT_FALSE; a row that should fail but composes fails
        // EXPECT_TRUE.
        try {
            const canvas c = compose_scene(s, row.scale);
            EXPECT_TRUE(row.fits);
            EXPECT_EQ(c.width, row.width * row.scale);
        } catch (const host_error& e) {
            EXPECT_FALSE(row.fits);
            // rfind with position 0 tests that the message starts with the scene's name.
            EXPECT_EQ(std::string(e.what()).rfind("Window07: a window of ", 0), 0u) << e.what();
        }
    }
}

}  // namespace
