// The autopilot panel drawn and driven by the host, checked by what the
// pictures show: the compass cards under their index lines, the lamps,
// the readouts' glyphs, and a scripted session with the simulated aircraft.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "host_test_support.h"

using namespace gauge_host;

namespace {

const std::string aquilo = dist_path("Aquilo.gau");

class aquilo_picture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(file_exists(aquilo)) << aquilo << " is not built";
        host = std::make_unique<module_host>(aquilo);
    }
    std::unique_ptr<module_host> host;

    const image& bitmap(SINT32 id) const {
        for (const auto& b : host->bitmaps())
            if (b.id == id) return b.picture;
        throw std::runtime_error("no bitmap " + std::to_string(id));
    }
};

// Card column under the window's index line (window columns 42 and 43):
// the offset at which the card, seen through the window, matches the
// picture best, plus 42.5.
double card_column_under_index(const canvas& c, const image& card, PIXPOINT window) {
    int best = -1;
    long best_cost = -1;
    for (int k = 0; k + 85 <= card.width; ++k) {
        long cost = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 85; ++x) {
                if (x == 42 || x == 43) continue;
                const rgba& p = c.at(window.x + x, window.y + y);
                const rgba& q = card.at(x + k, y);
                cost += std::abs(p.r - std::min(255, q.r + 1)) + std::abs(p.g - std::min(255, q.g + 1));
            }
        if (best_cost < 0 || cost < best_cost) best_cost = cost, best = k;
    }
    return best + 42.5;
}

// Where the card's labels stand: N centred near column 41 at the left end
// and 347 at the right, 0.85 pixel per degree, headings falling rightward.
double label_column(double heading_of_label, bool left_n) {
    return left_n && heading_of_label == 0 ? 41.0 : 347.0 - heading_of_label * 0.85;
}

TEST_F(aquilo_picture, strips_show_the_card_label_of_the_heading_under_the_index) {
    struct strip {
        const char* name;
        ID32 token;
        SINT32 card;
        PIXPOINT window;
        double left_end;
    };
    const strip strips[] = {{"heading strip", 81, 0x1400, {29, 52}, 359.0},
                            {"heading select strip", 107, 0x1200, {29, 33}, 359.9}};
    for (const auto& s : strips) {
        const struct {
            double heading;
            double label;  // heading of the label that must stand at the index
            bool left_n;
            const char* reads;
        } cases[] = {{0, 0, false, "N"},        {s.left_end, 0, true, "N"}, {90, 90, false, "E"},
                     {180, 180, false, "S"},    {270, 270, false, "W"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << s.name << " at " << c.heading << " reads " << c.reads);
            host->set_token(s.token, c.heading);
            const canvas picture = render_frame(*host);
            const double column = card_column_under_index(picture, bitmap(s.card), s.window);
            EXPECT_NEAR(column, label_column(c.label, c.left_n), 4.0);
            // The index line itself stands white over the card.
            EXPECT_EQ(picture.at(s.window.x + 42, s.window.y + 8), (rgba{255, 255, 255, 255}));
        }
    }
}

TEST_F(aquilo_picture, each_lamp_is_dark_at_0_and_lit_at_1) {
    const struct {
        const char* name;
        ID32 token;
        box_px box;
    } lamps[] = {{"centre", 103, {60, 104, 89, 134}},
                 {"APR", 112, {60, 142, 91, 172}},
                 {"left toggle", 106, {22, 97, 43, 118}},
                 {"right toggle", 108, {107, 97, 128, 118}}};
    auto bright_green = [](const rgba& p) { return p.g > 200 && p.r < 120 && p.b < 120; };
    for (const auto& lamp : lamps) {
        SCOPED_TRACE(lamp.name);
        host->set_token(lamp.token, 0);
        EXPECT_TRUE(pixels_where(render_frame(*host), bright_green, lamp.box).empty()) << "dark at 0";
        host->set_token(lamp.token, 1);
        EXPECT_GT(pixels_where(render_frame(*host), bright_green, lamp.box).size(), 8u) << "lit at 1";
        host->set_token(lamp.token, 0);
    }
}

TEST_F(aquilo_picture, transparent_black_is_never_drawn) {
    for (double v : {0.0, 1.0}) {
        for (ID32 t : {103, 106, 108, 112}) host->set_token(t, v);
        const canvas picture = render_frame(*host);
        EXPECT_TRUE(pixels_where(picture, drawn_pure_black).empty());
        // Outside the centre lamp's ring the background shows through.
        canvas background = host->make_canvas(1);
        host->draw_element(host->elements()[0], background);
        for (PIXPOINT p : {PIXPOINT{60, 104}, PIXPOINT{88, 104}, PIXPOINT{60, 133}, PIXPOINT{88, 133}})
            EXPECT_EQ(picture.at(p.x, p.y), background.at(p.x, p.y)) << p.x << ", " << p.y;
    }
}

// Cream glyph pixels: the text colour RGB(231, 206, 133), or nearly.
bool cream(const rgba& p) { return p.r > 150 && p.g > 130 && p.b > 60 && p.r > p.b + 40; }

TEST_F(aquilo_picture, readouts_show_cream_glyphs_in_their_windows) {
    host->set_token(107, 123);
    host->set_token(109, 4560);
    const canvas picture = render_frame(*host);
    const box_px left_window{15, 121, 49, 138}, right_window{101, 121, 142, 138};
    const auto left = pixels_where(picture, cream, {0, 115, 100, 145});
    const auto right = pixels_where(picture, cream, {100, 115, 146, 145});
    EXPECT_GT(left.size(), 30u) << "\"123\"";
    EXPECT_GT(right.size(), 50u) << "\"04560\"";
    for (PIXPOINT p : left) EXPECT_TRUE(left_window.holds(p.x, p.y)) << p.x << ", " << p.y;
    for (PIXPOINT p : right) EXPECT_TRUE(right_window.holds(p.x, p.y)) << p.x << ", " << p.y;
    host->set_token(107, 0);
    host->set_token(109, 0);
    render_frame(*host);
    EXPECT_EQ(host->elements()[4].text, "000");
    EXPECT_EQ(host->elements()[5].text, "00000");
}

// The readouts' dark fields, gauge pixels, end exclusive: the window's
// shadowed top and left edge and its black inside, up to its lit edge.
struct readout_window {
    const char* name;
    ID32 token;
    std::size_t element;  // index in tree order
    box_px field;
    std::vector<double> values;  // as the aircraft gives them, and their ends
};

const readout_window readouts[] = {
    {"heading select", 107, 4, {15, 121, 49, 138}, {0, 7, 111, 359, 360}},
    {"altitude select", 109, 5, {101, 121, 142, 138}, {0, 7, 359, 360, 12345, 88888, 99900}},
};

bool dark(const rgba& p) { return p.r < 24 && p.g < 24 && p.b < 24; }

// The fields the readouts are held to are what the artwork paints: dark
// within, lit just beyond their right and bottom edges.
TEST_F(aquilo_picture, readout_fields_are_the_dark_windows_of_the_artwork) {
    const image& background = bitmap(0x1800);
    for (const auto& r : readouts) {
        SCOPED_TRACE(r.name);
        const box_px f = r.field;
        for (int y = f.y0; y < f.y1; ++y)
            for (int x = f.x0; x < f.x1; ++x) ASSERT_TRUE(dark(background.at(x, y))) << x << ", " << y;
        for (int y = f.y0; y < f.y1; ++y) EXPECT_FALSE(dark(background.at(f.x1, y))) << f.x1 << ", " << y;
        for (int x = f.x0; x < f.x1; ++x) EXPECT_FALSE(dark(background.at(x, f.y1))) << x << ", " << f.y1;
    }
}

// Every pixel a readout's text touches, however faintly, lies in its
// window's dark field at every scale, and the digits stand at least 8
// gauge pixels tall. A readout's pixels are where the frame differs from
// the same frame drawn without that readout.
TEST_F(aquilo_picture, readout_digits_stay_in_their_dark_field_at_every_scale) {
    for (const auto& r : readouts) {
        for (double value : r.values) {
            host->set_token(r.token, value);
            for (int scale = 1; scale <= 4; ++scale) {
                SCOPED_TRACE(testing::Message() << r.name << " at " << value << ", scale " << scale);
                canvas frame = host->make_canvas(scale), without = host->make_canvas(scale);
                host->update();
                host->draw(frame);
                for (std::size_t i = 0; i < host->elements().size(); ++i)
                    if (i != r.element) host->draw_element(host->elements()[i], without);
                int top = frame.height, bottom = -1, strays = 0, glyph = 0;
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x) {
                        if (frame.at(x, y) == without.at(x, y)) continue;
                        ++glyph;
                        if (!r.field.holds(x / scale, y / scale) && strays++ < 5)
                            ADD_FAILURE() << "text at gauge pixel " << x / scale << ", " << y / scale;
                        if (cream(frame.at(x, y))) top = std::min(top, y), bottom = std::max(bottom, y);
                    }
                EXPECT_EQ(strays, 0);
                ASSERT_GT(glyph, 20 * scale * scale) << "no text drawn";
                EXPECT_GE(bottom - top + 1, 8 * scale) << "cream rows " << top << " to " << bottom;
            }
        }
    }
}

// In a coloured light the background darkens, channel by channel. The
// value callbacks mark every other element IMAGE_USE_BRIGHT, so the lit
// centre lamp and the readouts' cream digits keep their colours.
TEST_F(aquilo_picture, light_darkens_the_background_and_spares_what_the_callbacks_mark_bright) {
    host->set_token(103, 1);
    host->set_token(107, 123);
    host->set_token(109, 4560);
    const int scale = 2;
    const canvas day = render_frame(*host, scale);
    const RGB32 light = rgb32(225, 117, 89);
    host->set_light(light);
    const canvas night = render_frame(*host, scale);
    canvas others = host->make_canvas(scale), lamp = host->make_canvas(scale);
    for (std::size_t i = 1; i < host->elements().size(); ++i) host->draw_element(host->elements()[i], others);
    host->draw_element(host->elements()[3], lamp);
    std::size_t background = 0, lens = 0;
    for (int y = 0; y < day.height; ++y)
        for (int x = 0; x < day.width; ++x) {
            if (others.at(x, y).a == 0) {
                ++background;
                const rgba want = lit(day.at(x, y), light), got = night.at(x, y);
                ASSERT_TRUE(std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 &&
                            std::abs(got.b - want.b) <= 1 && got.a == want.a)
                    << "background at output pixel " << x << ", " << y;
            } else if (lamp.at(x, y).a == 255) {
                ++lens;
                ASSERT_EQ(night.at(x, y), day.at(x, y)) << "centre lamp at output pixel " << x << ", " << y;
            }
        }
    EXPECT_GT(background, std::size_t(day.width * day.height / 2));
    EXPECT_GT(lens, 1000u);
    const rgba text_colour{231, 206, 133, 255};
    const auto digits = pixels_where(day, [&](const rgba& p) { return p == text_colour; });
    EXPECT_GT(digits.size(), 10u);
    for (PIXPOINT p : digits) EXPECT_EQ(night.at(p.x, p.y), text_colour) << p.x << ", " << p.y;
}

}  // namespace
