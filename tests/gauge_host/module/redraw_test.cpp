// Drawing a picture again only where something changed gives the very
// pixels of drawing it whole: the live window relies on it every frame.
#include <gtest/gtest.h>

#include <vector>

#include "host_test_support.h"

using namespace gauge_host;

namespace {

struct redraw_case {
    const char* module;
    std::vector<ID32> tokens;
    int scale;
    RGB32 light = lighting::white;
};

const redraw_case cases[] = {
    {"Cisterna_L.gau", {304}, 1},
    {"Cisterna_R.gau", {303}, 2},
    {"Aquilo.gau", {81, 107, 109, 103, 106, 108, 112}, 1},
    {"Aquilo.gau", {81, 107, 109, 103, 106, 108, 112}, 2},
    {"Aquilo.gau", {81, 107, 109, 103, 106, 108, 112}, 3, rgb32(225, 117, 89)},
};

// A value for each step: moving by whole and tiny amounts, standing
// still, jumping, and leaving the scale.
double value_at(int step, std::size_t token) {
    static const double values[] = {0, 0, 0.001, 37.5, 37.5, 90, 155.25, 155.26, 310, 400, -5, 1, 1, 359.9, 12};
    return values[(std::size_t(step) + token * 3) % std::size(values)] * (token % 2 ? 1 : 10);
}

TEST(redraw, gives_the_pixels_of_a_whole_drawing) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.module) + " at scale " + std::to_string(c.scale));
        // Two hosts of the module: one draws every frame whole, the other
        // only where its elements changed.
        module_host whole(dist_path(c.module)), part(dist_path(c.module));
        whole.set_light(c.light);
        part.set_light(c.light);
        canvas expected = whole.make_canvas(c.scale), got = part.make_canvas(c.scale);
        part.update();
        part.draw(got);
        for (int step = 0; step < 30; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            for (std::size_t k = 0; k < c.tokens.size(); ++k) {
                whole.set_token(c.tokens[k], value_at(step, k));
                part.set_token(c.tokens[k], value_at(step, k));
            }
            whole.frame(expected);
            part.update();
            const std::vector<PIXBOX> areas = part.redraw(got);
            ASSERT_TRUE(got.pixels == expected.pixels) << "the picture drawn in parts differs";
            for (const PIXBOX& a : areas) EXPECT_TRUE(a.w > 0 && a.h > 0);
        }
        // Nothing changed: nothing drawn again.
        part.update();
        EXPECT_TRUE(part.redraw(got).empty());
    }
}

// A new light, and white again after it, paints the whole picture anew,
// the cached background included, though no element shows anything new.
TEST(redraw, a_new_light_paints_the_whole_picture) {
    for (const auto& c : {cases[0], cases[3]}) {
        SCOPED_TRACE(std::string(c.module) + " at scale " + std::to_string(c.scale));
        module_host host(dist_path(c.module)), fresh(dist_path(c.module));
        canvas got = host.make_canvas(c.scale), expected = fresh.make_canvas(c.scale);
        host.frame(got);
        for (RGB32 light : {rgb32(225, 117, 89), rgb32(10, 20, 30), lighting::white}) {
            SCOPED_TRACE(light);
            host.set_light(light);
            fresh.set_light(light);
            fresh.frame(expected);
            host.update();
            const std::vector<PIXBOX> areas = host.redraw(got);
            ASSERT_EQ(areas.size(), 1u);
            EXPECT_EQ(areas[0].w, got.width);
            EXPECT_EQ(areas[0].h, got.height);
            EXPECT_TRUE(got.pixels == expected.pixels);
        }
        host.update();
        EXPECT_TRUE(host.redraw(got).empty()) << "the same light again";
    }
}

TEST(redraw, draws_whole_into_a_picture_it_did_not_draw_last) {
    module_host host(dist_path("Cisterna_L.gau"));
    canvas one = host.make_canvas(1), other = host.make_canvas(1);
    host.frame(one);
    host.update();
    const std::vector<PIXBOX> areas = host.redraw(other);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].w, other.width);
    EXPECT_EQ(areas[0].h, other.height);
    EXPECT_TRUE(one.pixels == other.pixels);
}

}  // namespace
