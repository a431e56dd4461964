// The O key's overlay on the delivered modules, as the window lays it out
// at every scale: every area labelled, each label inside its gauge's box
// and the window, and no two labels on each other.
#include <windows.h>

#include <gtest/gtest.h>

#include "program.h"
#include "scene/compose.h"
#include "window/show_overlay.h"

using namespace gauge_host;

namespace {

// A text's size in the font the window labels with, as it measures it.
class label_font {
public:
    label_font(const label_font&) = delete;
    label_font& operator=(const label_font&) = delete;
    label_font() : dc_(CreateCompatibleDC(nullptr)) { old_ = SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT)); }
    ~label_font() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    PIXPOINT operator()(const std::string& text) const {
        RECT r{0, 0, 0, 0};
        DrawTextA(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        return {r.right + 2, r.bottom};
    }

private:
    HDC dc_;
    HGDIOBJ old_;
};

bool overlap(const PIXBOX& a, const PIXBOX& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool inside(const PIXBOX& in, const PIXBOX& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}

TEST(overlay, every_label_stays_in_its_gauge_and_off_every_other_at_scales_1_to_4) {
    const label_font font;
    const struct {
        const char* name;
        std::vector<std::string> modules;
    } windows[] = {
        {"the autopilot", {dist_path("Aquilo.gau")}},
        {"a fuel dial", {dist_path("Cisterna_L.gau")}},
        {"the three side by side", {dist_path("Aquilo.gau"), dist_path("Cisterna_L.gau"), dist_path("Cisterna_R.gau")}},
    };
    for (const auto& w : windows) {
        const scene s = modules_scene(w.modules);
        for (int factor = 1; factor <= 4; ++factor) {
            SCOPED_TRACE(std::string(w.name) + " at scale " + std::to_string(factor));
            const placement p = place_scene(s, factor);
            const PIXBOX window{0, 0, p.width, p.height};
            const auto marks = overlay_marks(s, p, window, [&](const std::string& t) { return font(t); });
            ASSERT_FALSE(marks.empty());
            // Which gauge each mark belongs to: its outline's box.
            for (std::size_t i = 0; i < marks.size(); ++i) {
                const overlay_mark& m = marks[i];
                SCOPED_TRACE(m.label);
                ASSERT_TRUE(m.labelled) << "area " << i << " has no label";
                const auto box = std::find_if(p.boxes.begin(), p.boxes.end(),
                                              [&](const PIXBOX& b) { return inside(m.outline, b); });
                ASSERT_NE(box, p.boxes.end()) << "an outline outside every gauge";
                EXPECT_TRUE(inside(m.label_at, *box)) << "a label outside its gauge";
                EXPECT_TRUE(inside(m.label_at, window));
                const PIXPOINT size = font(m.label);
                EXPECT_EQ(m.label_at.w, size.x);
                EXPECT_EQ(m.label_at.h, size.y);
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(overlap(m.label_at, marks[j].label_at)) << "on the label " << marks[j].label;
            }
        }
    }
}

}  // namespace
