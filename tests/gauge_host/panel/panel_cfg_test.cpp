// Reading panel.cfg files as designers leave them: each fixture under
// panels/ carries a family of quirks, each quirk once, and the tables
// below say what each line must read as.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panel/panel_cfg.h"
#include "support/errors.h"

using gauge_host::cfg_gauge;
using gauge_host::cfg_window;
using gauge_host::panel_cfg;

namespace {

// Fixtures are found by joining the build-time GAUGE_HOST_SOURCE_DIR with panels/ and the file
// name, so each test names only the file it reads.
std::string panel_file(const std::string& name) { return std::string(GAUGE_HOST_SOURCE_DIR) + "/panels/" + name; }

// Thin wrapper so each test can read a fixture by bare name; the caller passes an empty vector and
// afterwards checks exactly which warnings were added.
panel_cfg read(const std::string& name, std::vector<std::string>& warnings) {
    return gauge_host::read_panel_cfg(panel_file(name), warnings);
}

struct gauge_row {
    int line;
    const char* key;
    const char* module;
    const char* gauge;
    int x, y;
    std::optional<int> w, h;
    std::vector<std::string> extra;
};

// Compares every field of a read gauge with its row; the trace names the file line and key, so a
// failure points at the fixture line that read wrong.
void expect_gauge(const cfg_gauge& g, const gauge_row& want) {
    SCOPED_TRACE(std::string("line ") + std::to_string(want.line) + " " + want.key);
    EXPECT_EQ(g.line, want.line);
    EXPECT_EQ(g.key, want.key);
    EXPECT_EQ(g.module, want.module);
    EXPECT_EQ(g.gauge, want.gauge);
    EXPECT_EQ(g.x, want.x);
    EXPECT_EQ(g.y, want.y);
    EXPECT_EQ(g.width, want.w);
    EXPECT_EQ(g.height, want.h);
    EXPECT_EQ(g.extra, want.extra);
}

// Every line of layout_quirks.cfg is well formed despite its odd spacing, key case and field
// counts, so no warning may come out.
TEST(panel_cfg, gauge_lines_read_whatever_their_spacing_case_and_number_of_fields) {
    std::vector<std::string> warnings;
    const panel_cfg cfg = read("layout_quirks.cfg", warnings);
    // gtest streams the message only when the check fails, so warnings.front() is reached only
    // when the vector is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ASSERT_EQ(cfg.windows.size(), 1u);
    const cfg_window& w = cfg.windows[0];
    EXPECT_EQ(w.section, "WINDOW00");
    EXPECT_EQ(w.title, "Main panel") << "[window titles] in lower case";
    EXPECT_EQ(w.size_w, 800);
    EXPECT_EQ(w.size_h, 600) << "SIZE_MM with spaces around '=' and ','";
    const std::nullopt_t none = std::nullopt;
    // Keys keep their case as written (Gauge00, gauge01), coordinates may be negative, a module
    // without '!' gives an empty gauge name, and a gauge placed twice stays as two entries in file
    // order.
    const gauge_row rows[] = {
        {9, "Gauge00", "Aquilo", "Aquilo", 10, 20, none, none, {}},  // tabs around '=' and fields
        {10, "gauge01", "Clocks\\Swiss Made\\Big.Clock", "Clock Face", -5, -10, 100, none, {}},
        {11, "gauge02", "Fuel", "Gauge", 1, 2, 30, 40, {}},
        {12, "gauge03", "Fuel", "Gauge", 5, 6, 221, none, {"FO"}},  // an empty height
        {13, "gauge04", "Fuel", "Gauge", 7, 8, 50, 60, {"FO", "extra two"}},
        {14, "gauge05", "Radio", "", 9, 10, none, none, {}},  // the module only
        {17, "gauge06", "Aquilo", "Aquilo", 10, 20, none, none, {}},  // placed a second time
        // Windows-1252, read into UTF-8; no newline at the end
        {18, "gauge07", "Citt\xC3\xA0", "Orologio", 11, 12, none, none, {}},
    };
    // Asserted, not expected, so a short list stops the test before the loop indexes past its end.
    ASSERT_EQ(w.gauges.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) expect_gauge(w.gauges[i], rows[i]);
    // The stored text starts at the key and runs through the last field, with the trailing comment
    // removed.
    EXPECT_EQ(w.gauges[1].text, "gauge01=Clocks\\Swiss Made\\Big.Clock!Clock Face, -5, -10, 100")
        << "the label is the line without its comment";
}

TEST(panel_cfg, windows_keep_their_sizes_bitmaps_colours_and_titles) {
    std::vector<std::string> warnings;
    // The same reading must hold with CR LF line ends; a stray CR left on a value would break the
    // numbers and titles compared below.
    const panel_cfg cfg = read("window_quirks.cfg", warnings);  // CR LF line ends
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    const struct {
        const char* section;
        bool vc;
        int number;
        const char* title;
        std::optional<int> size_w, size_h, pixel_w, pixel_h;
        // A null pointer here and a null from background_file() both become "(none)" in the
        // comparison, so "no bitmap chosen" matches without dereferencing.
        const char* background;  // the file chosen, or null
        std::optional<RGB32> colour;
        bool visible;
        const char* ident;
        std::size_t gauges;
    } rows[] = {
        // file= outranks its variants; one size_mm value.
        {"Window00", false, 0, "Main panel", 1024, std::nullopt, std::nullopt, std::nullopt, "main.bmp",
         std::nullopt, true, "100", 1},
        // Variants only: the largest screen's; an ANSI title; hidden; no gauges.
        {"Window01", false, 1, "Radio di bordo \xC3\xA8", 300, 200, 600, 400, "radio_1280.bmp", 0x1E140Au, false,
         "100", 0},
        // Fewer titles than windows; neither size nor bitmap.
        {"Window02", false, 2, "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, nullptr, std::nullopt,
         true, "", 1},
        // A virtual cockpit takes no title from [Window Titles].
        {"VCockpit01", true, 1, "", std::nullopt, std::nullopt, 512, std::nullopt, "$vc.bmp", std::nullopt, true,
         "", 1},
    };
    ASSERT_EQ(cfg.windows.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& want = rows[i];
        const cfg_window& w = cfg.windows[i];
        SCOPED_TRACE(want.section);
        EXPECT_EQ(w.section, want.section);
        EXPECT_EQ(w.vc, want.vc);
        EXPECT_EQ(w.number, want.number);
        EXPECT_EQ(w.title, want.title);
        EXPECT_EQ(w.size_w, want.size_w);
        EXPECT_EQ(w.size_h, want.size_h);
        EXPECT_EQ(w.pixel_w, want.pixel_w);
        EXPECT_EQ(w.pixel_h, want.pixel_h);
        const auto* f = w.background_file();
        EXPECT_EQ(f ? f->value : "(none)", want.background ? want.background : "(none)");
        EXPECT_EQ(w.background_color, want.colour);
        EXPECT_EQ(w.visible, want.visible);
        EXPECT_EQ(w.ident, want.ident);
        EXPECT_EQ(w.gauges.size(), want.gauges);
    }
    // Windows are looked up by number and by whether they are virtual cockpits: number 1 names
    // both Window01 and VCockpit01, and the flag picks the fourth window.
    EXPECT_EQ(cfg.find(1, true), &cfg.windows[3]);
    // A number that appears only in [Window Titles], with no section of its own, finds nothing.
    EXPECT_EQ(cfg.find(5, false), nullptr) << "a title alone makes no window";
}

TEST(panel_cfg, a_malformed_line_is_a_warning_with_file_and_line_and_is_skipped) {
    std::vector<std::string> warnings;
    const panel_cfg cfg = read("malformed.cfg", warnings);
    const std::string file = panel_file("malformed.cfg");
    // Warnings come in file order, one per bad line; the fixture lines missing from the table (3,
    // 4, 16) are good and must produce no warning.
    const struct {
        int line;
        const char* says;
    } rows[] = {
        {1, "outside any section, skipped: gauge00=Outside!Any, 1, 2"},
        {2, "section header without ']', its lines are skipped: [Window00"},
        {5, "not KEY=VALUE, skipped: just some words"},
        {6, "no key before '='"},
        {7, "gauge00 names no module"},
        {8, "gauge01 needs X and Y after the gauge name"},
        {9, "gauge02: X 'one' is not a whole number"},
        {10, "gauge03: width '0' is not a whole number from 1 to 16384"},
        {11, "gauge04: height '-4' is not a whole number from 1 to 16384"},
        {12, "size_mm wants one or two whole numbers from 1 to 16384, skipped: big"},
        {13, "Background_color wants R,G,B from 0 to 255, skipped: 1,2"},
        {14, "visible wants 0 or 1, skipped: yes"},
        {15, "file names no bitmap"},
        {17, "[Window01] again: its lines join those of line 4"},
    };
    // PrintToString lists every warning actually received, so a count mismatch shows which one was
    // extra or missing.
    ASSERT_EQ(warnings.size(), std::size(rows)) << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].says);
        // rfind(start, 0) == 0 is a prefix test: each warning must begin with "path:line: " before
        // its message.
        const std::string start = file + ":" + std::to_string(rows[i].line) + ": ";
        EXPECT_EQ(warnings[i].rfind(start, 0), 0u) << warnings[i];
        EXPECT_NE(warnings[i].find(rows[i].says), std::string::npos) << warnings[i];
    }
    // What was good is kept, the second [Window01] included.
    ASSERT_EQ(cfg.windows.size(), 1u);
    ASSERT_EQ(cfg.windows[0].gauges.size(), 2u);
    EXPECT_EQ(cfg.windows[0].gauges[0].key, "gauge05");
    EXPECT_EQ(cfg.windows[0].gauges[1].key, "gauge06");
    // A rejected value leaves the earlier setting in place; the window stays visible.
    EXPECT_TRUE(cfg.windows[0].visible) << "the bad visible= changed nothing";
}

TEST(panel_cfg, color_section_gives_the_light_by_day_and_by_night_and_the_luminous_colour) {
    const std::nullopt_t none = std::nullopt;
    const struct {
        const char* name;
        const char* text;
        std::optional<RGB32> day, night, luminous;
        // At most one warning is expected per row; when it is given, it is the full text including
        // the "t.cfg:line: " prefix.
        const char* warning;  // the one expected, after "file:line: "; null: none
    } rows[] = {
        {"all three", "[Color]\nDay=255,255,255\nNight=225,117,89\nLuminous=203,30,0\n", rgb32(255, 255, 255),
         rgb32(225, 117, 89), rgb32(203, 30, 0), nullptr},
        {"any case, spaces and a comment", "[COLOR]\r\n  night = 10 , 20 ,30 // dim\r\n", none, rgb32(10, 20, 30),
         none, nullptr},
        {"none given", "[Window00]\ngauge00=A!A, 1, 2\n", none, none, none, nullptr},
        {"in another section it is no colour", "[Window00]\nNight=1,2,3\n", none, none, none, nullptr},
        {"the section between windows", "[Window00]\n[Color]\nDay=1,2,3\n[Window01]\nDay=9,9,9\n", rgb32(1, 2, 3),
         none, none, nullptr},
        {"a value beyond 255", "[Color]\nNight=256,0,0\nDay=1,2,3\n", rgb32(1, 2, 3), none, none,
         "t.cfg:2: Night wants R,G,B from 0 to 255, skipped: 256,0,0"},
        {"two fields", "[Color]\nLuminous=1,2\n", none, none, none,
         "t.cfg:2: Luminous wants R,G,B from 0 to 255, skipped: 1,2"},
        {"a name", "[Color]\nDay=red\n", none, none, none, "t.cfg:2: Day wants R,G,B from 0 to 255, skipped: red"},
        {"a negative field", "[Color]\nDay=-1,0,0\n", none, none, none,
         "t.cfg:2: Day wants R,G,B from 0 to 255, skipped: -1,0,0"},
        {"a bad value keeps the good one before it", "[Color]\nNight=1,2,3\nNight=1,2,3,4\n", none, rgb32(1, 2, 3),
         none, "t.cfg:3: Night wants R,G,B from 0 to 255, skipped: 1,2,3,4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> warnings;
        // Parses text already in memory; the name passed in only labels the warnings, which is why
        // every expected warning begins "t.cfg:".
        const panel_cfg cfg = gauge_host::parse_panel_cfg(r.text, "t.cfg", warnings);
        EXPECT_EQ(cfg.colors.day, r.day);
        EXPECT_EQ(cfg.colors.night, r.night);
        EXPECT_EQ(cfg.colors.luminous, r.luminous);
        // Comparing the whole vector checks both the message and that no second warning appeared.
        EXPECT_EQ(warnings, r.warning ? std::vector<std::string>{r.warning} : std::vector<std::string>{});
    }
}

TEST(panel_cfg, only_a_file_that_cannot_be_read_is_an_error) {
    std::vector<std::string> warnings;
    const std::string missing = panel_file("no_such_panel.cfg");
    try {
        gauge_host::read_panel_cfg(missing, warnings);
        // Reached only if the read returns normally, since a missing file must throw instead.
        ADD_FAILURE() << "read a file that is not there";
    } catch (const gauge_host::host_error& e) {
        // The message is exactly the path followed by ": no such file", with nothing added after
        // it.
        EXPECT_EQ(std::string(e.what()), missing + ": no such file");
    }
    // The same warnings vector is reused after the failed read, so this also checks that the throw
    // added no warning; empty text is not an error and yields no windows.
    const panel_cfg empty = gauge_host::parse_panel_cfg("", "empty.cfg", warnings);
    EXPECT_TRUE(empty.windows.empty());
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
