// From panel.cfg lines to gauges on a window: modules found as Windows
// finds files, each loaded once, and each gauge's box and the window's
// size worked out by the host's geometry rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include <algorithm>

#include "fixture_events.h"
#include "host_test_support.h"
#include "panel/panel_scene.h"
#include "panel_test_support.h"
#include "scene/scene_runner.h"
#include "support/errors.h"

using namespace gauge_host;

namespace {

// Each test writes a panel.cfg into a temporary folder and copies fixture modules in under the
// names its lines use, then calls load_panel_scene. It checks what each gauge line resolved to:
// the module file and its folder, or the message for a gauge that could not be loaded, along with
// the gauge's box and the window's size. lookup_panel sets up one folder layout that serves both
// the lookup test and the locate test. A gauge that cannot be loaded gets a null host and a
// message in missing, while the rest of the scene still loads. A missing cfg file or window
// section throws host_error instead.
const std::string fixture_bitmap = std::string(GAUGE_HOST_SOURCE_DIR) + "/fixtures/res/background.bmp";  // 64 x 48

// An aircraft's panel folder with modules under the names its lines use,
// and a --gauges folder beside it.
struct lookup_panel {
    // The panel's own folder holds the cfg and most modules; the second folder is passed as the
    // only --gauges folder.
    temp_dir panel{"lookup"}, gauges{"lookup_gauges"};
    std::string cfg;

    // Both.dll and Junk.gau are text, not modules. Extra.gau exists only in the gauges folder.
    // Shadow.gau is a real module beside the panel but text in the gauges folder, so loading it
    // proves the panel folder is searched first.
    lookup_panel() {
        const std::string module = fixture_path("fixture_panel");  // 64 x 48, gauge "fixture_panel"
        panel.copy(module, "Sub\\Deeper\\Fixture.Panel.gau");
        panel.copy(module, "Other.dll");
        panel.copy(module, "Both.gau");
        panel.put("Both.dll", "not a module\n");
        panel.put("Junk.gau", "not a module\n");
        panel.copy(module, "Shadow.gau");
        panel.copy(fixture_bitmap, "back.bmp");
        gauges.copy(module, "Extra.gau");
        gauges.put("Shadow.gau", "not a module\n");
        // gauge08 repeats gauge00's module in another letter case, and gauge10 names Other.dll
        // with its extension, the same file gauge01 uses. gauge09 is a placeholder overlapping
        // gauge00.
        cfg = panel.put("panel.cfg",
                        "[Window00]\n"
                        "file=BACK.BMP\n"
                        "size_mm=640\n"
                        "gauge00=SUB\\deeper\\fixture.panel!FIXTURE_PANEL, 0, 0\n"
                        "gauge01=other!fixture_panel, 100, 0, 128\n"
                        "gauge02=both, 300, 0, 32, 48\n"
                        "gauge03=junk!junk, 0, 100\n"
                        "gauge04=other!no_such_gauge, 0, 200, 50\n"
                        "gauge05=nowhere!x, 100, 200\n"
                        "gauge06=extra!fixture_panel, 200, 200\n"
                        "gauge07=shadow!fixture_panel, 300, 200\n"
                        "gauge08=SUB\\deeper\\fixture.panel!FIXTURE_PANEL, 400, 0\n"
                        "gauge09=nowhere!y, 40, 40, 30, 30\n"
                        "gauge10=OTHER.DLL!fixture_panel, 500, 0\n");
    }
};

// True when end is empty; false when s is shorter than end.
bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(panel_scene, modules_are_found_beside_the_panel_then_in_each_gauges_folder_as_windows_finds_files) {
    lookup_panel p;
    std::vector<std::string> warnings;
    // No warnings are expected even though several gauges fail; those failures are reported only
    // in each gauge's missing text.
    scene s = load_panel_scene(p.cfg, 0, false, {{p.gauges.path}}, warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const struct {
        const char* why;
        const char* file;     // the module file found, as named on disk
        const char* missing;  // or why there is none
        PIXBOX box;
    } rows[] = {
        {"any letter case, a subfolder, a dotted name", "\\Sub\\Deeper\\Fixture.Panel.gau", "", {0, 0, 64, 48}},
        {".dll where there is no .gau; width only keeps the aspect", "\\Other.dll", "", {100, 0, 128, 96}},
        {".gau before .dll; no gauge name takes the first", "\\Both.gau", "", {300, 0, 32, 48}},
        {"not a module", nullptr, "not a gauge module this host can draw: ", {0, 100, 80, 80}},
        {"no gauge of that name", nullptr, "no gauge \"no_such_gauge\" in ",
         {0, 200, 50, 50}},
        {"no such module", nullptr, "no module nowhere.gau or nowhere.dll beside the panel or in a --gauges folder",
         {100, 200, 80, 80}},
        {"found in the --gauges folder", "\\Extra.gau", "", {200, 200, 64, 48}},
        {"the panel's own folder first", "\\Shadow.gau", "", {300, 200, 64, 48}},
        {"the same module again", "\\Sub\\Deeper\\Fixture.Panel.gau", "", {400, 0, 64, 48}},
        {"a placeholder over the first gauge", nullptr, "no module nowhere.gau", {40, 40, 30, 30}},
        {"a name with its extension", "\\Other.dll", "", {500, 0, 64, 48}},
    };
    ASSERT_EQ(s.gauges.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& want = rows[i];
        const scene_gauge& g = s.gauges[i];
        SCOPED_TRACE(want.why);
        EXPECT_EQ(g.box.x, want.box.x);
        EXPECT_EQ(g.box.y, want.box.y);
        EXPECT_EQ(g.box.w, want.box.w);
        EXPECT_EQ(g.box.h, want.box.h);
        if (want.file) {
            ASSERT_TRUE(g.host) << g.missing;
            EXPECT_TRUE(ends_with(g.host->path(), want.file)) << g.host->path();
            // Only row 6, Extra.gau, must lie under the gauges folder; every other module found
            // must lie under the panel folder.
            EXPECT_EQ(g.host->path().rfind(i == 6 ? p.gauges.path : p.panel.path, 0), 0u) << g.host->path();
        } else {
            EXPECT_FALSE(g.host);
            EXPECT_NE(g.missing.find(want.missing), std::string::npos) << g.missing;
        }
    }
    EXPECT_NE(s.gauges[3].missing.find("Junk.gau: not a PE module"), std::string::npos) << s.gauges[3].missing;
    // The message names the file as it is on disk, Other.dll, not as the line spelled it, and
    // lists the gauges the module does hold.
    EXPECT_EQ(s.gauges[4].missing,
              "no gauge \"no_such_gauge\" in " + p.panel.path + "\\Other.dll (it holds \"fixture_panel\")")
        << "the module file named as found";

    // One module file, one load: both lines drive the same records.
    EXPECT_EQ(s.gauges[0].host, s.gauges[8].host);
    EXPECT_NE(s.gauges[0].host, s.gauges[1].host);
    EXPECT_EQ(s.gauges[1].host, s.gauges[10].host);
    const auto& events = s.gauges[0].host->events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const raised_event& e) { return e.id == fixture::module_init_event; }),
              1);
    // The window's space: size_mm's one value, the height from the bitmap.
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    ASSERT_TRUE(s.background);
    EXPECT_EQ(s.background->width, 64);
}

// A comma left out runs a name into the next field: the message says so
// rather than only that there is no such gauge or module.
TEST(panel_scene, a_name_running_into_a_number_is_told_as_a_missing_comma) {
    // No --gauges folder is passed here, so a module that is not found is reported only as not
    // beside the panel.
    temp_dir dir("comma");
    dir.copy(fixture_path("fixture_twin"), "Twin.gau");
    const std::string cfg = dir.put("panel.cfg",
                                    "[Window00]\n"
                                    "gauge00=Twin!twin_first 200, 230, 100,, 100\n"
                                    "gauge01=Twin 200, 10, 10\n"
                                    "gauge02=Twin!twin_first -5, 10, 10\n"
                                    "gauge03=Twin!twin_x, 0, 0\n"
                                    "gauge04=Twin!twin first, 0, 0\n");
    std::vector<std::string> warnings;
    const scene s = load_panel_scene(cfg, 0, false, {}, warnings);
    // The hint is added only when the unknown name ends in a space and a number, negative ones
    // included. twin_x and "twin first" get no hint.
    const std::string hint = "; a comma seems to be missing after ";
    const struct {
        const char* line;
        std::string missing;
    } rows[] = {
        {"a gauge name and X", "no gauge \"twin_first 200\" in " + dir.path +
                                   "\\Twin.gau (it holds \"twin_first\", \"twin_second\")" + hint + "\"twin_first\""},
        {"a module name and X", "no module Twin 200.gau or Twin 200.dll beside the panel" + hint + "\"Twin\""},
        {"a negative X", "no gauge \"twin_first -5\" in " + dir.path +
                             "\\Twin.gau (it holds \"twin_first\", \"twin_second\")" + hint + "\"twin_first\""},
        {"a name without a number", "no gauge \"twin_x\" in " + dir.path +
                                        "\\Twin.gau (it holds \"twin_first\", \"twin_second\")"},
        {"a name with a space but no number", "no gauge \"twin first\" in " + dir.path +
                                                  "\\Twin.gau (it holds \"twin_first\", \"twin_second\")"},
    };
    ASSERT_EQ(s.gauges.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].line);
        EXPECT_FALSE(s.gauges[i].host);
        EXPECT_EQ(s.gauges[i].missing, rows[i].missing);
    }
}

TEST(panel_scene, a_module_holding_several_gauges_gives_each_by_its_name_from_one_load) {
    temp_dir dir("twin");
    // The one module file holds two gauges.
    dir.copy(fixture_path("fixture_twin"), "Twin.gau");  // twin_first 64 x 48, twin_second 8 x 8
    const std::string cfg = dir.put("panel.cfg",
                                    "[Window00]\n"
                                    "gauge00=Twin!TWIN_SECOND, 0, 0, 16\n"
                                    "gauge01=Twin!twin_first, 50, 0\n"
                                    "gauge02=Twin!twin_third, 0, 50\n"
                                    "gauge03=Twin, 120, 0, 32\n");
    std::vector<std::string> warnings;
    scene s = load_panel_scene(cfg, 0, false, {}, warnings);
    ASSERT_EQ(s.gauges.size(), 4u);
    const auto& second = s.gauges[0].host;
    const auto& first = s.gauges[1].host;
    // The two gauges get different hosts that share one loaded module handle.
    ASSERT_TRUE(second && first);
    EXPECT_STREQ(second->gauge().gauge_name, "twin_second");
    EXPECT_STREQ(first->gauge().gauge_name, "twin_first");
    EXPECT_EQ(s.gauges[0].box.w, 16);
    EXPECT_EQ(s.gauges[0].box.h, 16);
    EXPECT_EQ(s.gauges[1].box.w, 64);
    EXPECT_FALSE(s.gauges[2].host);
    EXPECT_EQ(s.gauges[2].missing,
              "no gauge \"twin_third\" in " + dir.path + "\\Twin.gau (it holds \"twin_first\", \"twin_second\")");
    // A line without a gauge name gets the very host object that gauge01 has for twin_first.
    EXPECT_EQ(s.gauges[3].host, first) << "no gauge name: the module's first";
    // One load of the module, one module_init, whatever the gauges.
    EXPECT_EQ(first->handle(), second->handle());
    int inits = 0;
    for (auto* h : {first.get(), second.get()})
        for (const auto& e : h->events()) inits += e.id == fixture::module_init_event;
    EXPECT_EQ(inits, 1);
    // A click on each reaches the gauge clicked, through the one table
    // the module holds.
    second->press({3, 4}, mouse_button::left);
    first->press({30, 20}, mouse_button::left);
    auto clicks = [](module_host& h) {
        std::vector<std::pair<ID32, UINT32>> out;
        for (const auto& e : h.events())
            if (e.id == fixture::twin_first_event || e.id == fixture::twin_second_event) out.emplace_back(e.id, e.value);
        return out;
    };
    // Each event value packs x above y: (3, 4) gives 3 << 16 | 4 = 196612.
    EXPECT_EQ(clicks(*second), (std::vector<std::pair<ID32, UINT32>>{{fixture::twin_second_event, 3u << 16 | 4}}));
    EXPECT_EQ(clicks(*first), (std::vector<std::pair<ID32, UINT32>>{{fixture::twin_first_event, 30u << 16 | 20}}));
}

TEST(panel_scene, the_window_size_comes_from_size_mm_then_pixel_size_then_the_bitmap_then_the_gauges) {
    temp_dir dir("sizes");
    dir.copy(fixture_bitmap, "back.bmp");
    const struct {
        const char* why;
        const char* lines;
        int width, height;
        const char* warning;
    } rows[] = {
        {"size_mm, two values", "size_mm=300,200\nfile=back.bmp\n", 300, 200, nullptr},
        {"size_mm, one value: the bitmap's aspect", "size_mm=640\nfile=back.bmp\n", 640, 480, nullptr},
        {"size_mm, one value, no bitmap: pixel_size's aspect", "size_mm=100\npixel_size=200,50\n", 100, 25, nullptr},
        {"pixel_size alone", "pixel_size=500,100\n", 500, 100, nullptr},
        {"the bitmap alone", "file=back.bmp\n", 64, 48, nullptr},
        {"nothing but gauges", "gauge00=nowhere!x, 10, 20, 30, 40\n", 40, 60, nullptr},
        {"a bitmap that is not there", "file=nothere.bmp\ngauge00=nowhere!x, 0, 0, 5, 6\n", 5, 6,
         ":2: background nothere.bmp is not beside the panel file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const std::string cfg_path = dir.put("panel.cfg", std::string("[Window00]\n") + row.lines);
        std::vector<std::string> warnings;
        const scene s = load_panel_scene(cfg_path, 0, false, {}, warnings);
        EXPECT_EQ(s.width, row.width);
        EXPECT_EQ(s.height, row.height);
        if (row.warning) {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0], cfg_path + row.warning);
        } else {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
    }
}

// A BMP file's headers alone, claiming width x height at 24 bits.
std::string bitmap_headers(std::int32_t width, std::int32_t height) {
    std::string b(54, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = char(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, 54, 4), put(10, 54, 4), put(14, 40, 4);
    // A negative height is stored as its two's complement; BMP uses it for a top-down bitmap.
    put(18, std::uint32_t(width), 4), put(22, std::uint32_t(height), 4);
    put(26, 1, 2), put(28, 24, 2);
    return b;
}

TEST(panel_scene, a_background_beyond_the_limits_is_a_warning_naming_them_and_the_window_is_drawn_without_it) {
    temp_dir dir("huge_background");
    // Two 1 GiB buffers in a 32-bit process, were it read; and one that
    // breaks only the side or only the total.
    for (const auto& [w, h] : {std::pair{16384, 16384}, std::pair{16385, 1}, std::pair{8192, -8192}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        // Each pass overwrites the same huge.bmp and panel.cfg.
        dir.put("huge.bmp", bitmap_headers(w, h));
        const std::string cfg_path = dir.put("panel.cfg", "[Window00]\nfile=huge.bmp\npixel_size=100,50\n");
        std::vector<std::string> warnings;
        const scene s = load_panel_scene(cfg_path, 0, false, {}, warnings);
        EXPECT_FALSE(s.background);
        // With the background dropped, the window takes pixel_size's 100 x 50.
        EXPECT_EQ(s.width, 100);
        ASSERT_EQ(warnings.size(), 1u);
        // The message gives the height without its sign, so 8192 x -8192 reads as 8192 x 8192.
        EXPECT_NE(warnings[0].find("huge.bmp: a bitmap of " + std::to_string(w) + " x " + std::to_string(std::abs(h)) +
                                   " pixels, more than this host draws (at most 16384 a side, 32 million pixels in all)"),
                  std::string::npos)
            << warnings[0];
    }
}

TEST(panel_scene, a_window_point_lands_on_the_last_drawn_gauge_at_its_own_pixel) {
    lookup_panel p;
    std::vector<std::string> warnings;
    const scene s = load_panel_scene(p.cfg, 0, false, {{p.gauges.path}}, warnings);
    const struct {
        PIXPOINT window;
        int gauge;
        PIXPOINT gauge_point;
    } rows[] = {
        {{0, 0}, 0, {0, 0}},
        {{63, 5}, 0, {63, 5}},
        {{64, 0}, -1, {0, 0}},          // just beyond a box
        {{101, 3}, 1, {0, 1}},          // drawn twice its size: two window pixels a gauge pixel
        {{227, 95}, 1, {63, 47}},
        {{301, 3}, 2, {3, 3}},          // squeezed to half its width
        {{331, 47}, 2, {63, 47}},
        {{20, 120}, 3, {20, 20}},       // a placeholder: its own box
        {{410, 10}, 8, {10, 10}},
        {{50, 45}, 9, {10, 5}},         // drawn last over the first gauge
        {{39, 45}, 0, {39, 45}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "window (" << row.window.x << ", " << row.window.y << ")");
        const scene_hit hit = locate(s, row.window);
        EXPECT_EQ(hit.gauge, row.gauge);
        // A miss reports gauge -1 and no gauge point worth checking.
        if (row.gauge < 0) continue;
        EXPECT_EQ(hit.gauge_point.x, row.gauge_point.x);
        EXPECT_EQ(hit.gauge_point.y, row.gauge_point.y);
    }
}

TEST(panel_scene, an_unreadable_panel_or_a_window_it_lacks_is_an_error) {
    temp_dir dir("errors");
    // The cfg has [Window00] and [VCockpit02] but neither section asked for below.
    const std::string cfg = dir.put("panel.cfg", "[Window00]\n[VCockpit02]\n");
    const std::string none = dir.path + "\\none.cfg";
    const struct {
        std::string file;
        int window;
        bool vc;
        std::string message;
    } rows[] = {
        {cfg, 3, false, cfg + ": has no [Window03] section"},
        {cfg, 1, true, cfg + ": has no [Vcockpit01] section"},
        {none, 0, false, none + ": no such file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> warnings;
        try {
            const scene s = load_panel_scene(row.file, row.window, row.vc, {}, warnings);
            // Reaching this line means nothing was thrown, so the row fails.
            ADD_FAILURE() << "loaded " << s.name;
        } catch (const host_error& e) {
            EXPECT_EQ(e.what(), row.message);
        }
    }
}

}  // namespace
