// Editing a panel.cfg in place: the file as designers leave it (line ends
// of either kind or both, comments everywhere, odd spacing, a Windows-1252
// title, keys in any case, extra fields, unknown sections) comes back byte
// for byte, a move changes the numbers of its own line and nothing else,
// undoing every change gives the file as read, and a file changed on disk
// is never overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "edit/panel_document.h"
#include "host_test_support.h"
#include "panel/panel_scene.h"
#include "panel_test_support.h"
#include "script/script.h"
#include "script/session_record.h"
#include "session/live_panel.h"
#include "support/errors.h"

using gauge_host::gauge_ref;
using gauge_host::line_box;
using gauge_host::panel_document;
using gauge_host::screen_fractions;
using gauge_host::window_layout;

namespace {

// Each fixture carries a family of the quirks designers' files have.
const std::string crlf_panel =
    "; the test aircraft's panel\r\n"
    "// both kinds of comment\r\n"
    "\r\n"
    "[Window Titles] ; titles\r\n"
    "Window00=Main panel\r\n"
    "Window01=Radio di bordo \xe8 \x80 \r\n"  // Windows-1252: e grave, the euro sign
    "\r\n"
    "[Window00]   // the main panel\r\n"
    "file=panel.bmp\r\n"
    "size_mm=800,450 ; two values\r\n"
    "// a comment between keys\r\n"
    "visible=1\r\n"
    "\r\n"
    "gauge00=Aquilo!Aquilo, 70, 150, 146, 179   // the autopilot\r\n"
    "gauge01=Cisterna_L!Cisterna_L, 270, 160, 150\r\n"
    "; a comment between gauges\r\n"
    "gauge02=Cisterna_R!Cisterna_R, 440, 160, 150, 150\r\n"
    "\r\n"
    "[Window01]\r\n"
    "size_mm=300,200\r\n"
    "gauge00=Radio!Radio, 0, 0, 300, 200\r\n";

// Upper-case keys and section names, spaces and tabs around '=' and the commas, trailing blanks,
// and gauge00 giving only X and Y.
const std::string lf_panel =
    "[WINDOW TITLES]\n"
    "WINDOW00=Main\n"
    "[WINDOW00]\n"
    "SIZE_MM = 800 , 600   \n"
    "\tGauge00 =\tAquilo!Aquilo ,  10 ,\t20\t\n"
    "GAUGE01=Fuel!Gauge,1,2,30,40\n"
    "  gauge02  =  Fuel!Gauge ,   5 ,   6   // spaced\n";

// CR LF and LF mixed line by line, sections other than windows ([Sound], [Vcockpit01],
// [Fltsim.0]), an empty height field, fields after the box, and non-ASCII bytes in the gauge name.
const std::string mixed_panel =
    "[Window Titles]\r\n"
    "Window00=Main\n"
    "\r\n"
    "[Sound]\r\n"
    "engine=sound\\engine.wav\n"
    "[Window00]\n"
    "size_mm=640,480\r\n"
    "zorder=3\n"
    "gauge00=Fuel!Gauge, 5, 6, 221,,FO ; an empty height\r\n"
    "gauge01=Fuel!Gauge, 7, 8, 50, 60, FO, extra two // two extra\n"
    "gauge02=Orologi\xe8!Ora \x80, 11, 12, 40, 40 // Windows-1252 before the box\n"
    "[Vcockpit01]\r\n"
    "texture=$vc\r\n"
    "gauge00=Fuel!Gauge, 1, 2, 64, 64\r\n"
    "[Fltsim.0]\n"
    "title=whatever";  // no line end at the end

// Window01 has window_pos and window_size lines with their own spacing and comment, Window00 has
// neither, and [VCockpit01] is a 3D-cockpit texture that place must refuse.
const std::string windows_panel =
    "[Window Titles]\r\n"
    "Window00=Main\r\n"
    "Window01=Radio\r\n"
    "\r\n"
    "[Window00]\r\n"
    "size_mm=1024,768\r\n"
    "\r\n"
    "[Window01]\r\n"
    "size_mm=200,100\r\n"
    "Window_Pos= 0.10 , 0.200   ; top left\r\n"
    "window_size=0.25,0.1234\r\n"
    "visible=0\r\n"
    "\r\n"
    "gauge00=Radio!Radio, 0, 0\r\n"
    "\r\n"
    "[VCockpit01]\r\n"
    "texture=$vc\r\n";

// Read in binary mode so that CR LF comes back unchanged; a file that cannot be opened gives an
// empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text with `before`, which it holds once, replaced by `after`.
std::string replaced(const std::string& text, const std::string& before, const std::string& after) {
    // find and rfind land on the same index only when `before` occurs exactly once. Otherwise the
    // test fails and the text comes back unchanged, so the comparison that follows also shows the
    // mismatch.
    const std::size_t at = text.find(before);
    if (at == std::string::npos || text.rfind(before) != at) {
        ADD_FAILURE() << "the fixture must hold \"" << before << "\" once";
        return text;
    }
    return text.substr(0, at) + after + text.substr(at + before.size());
}

// The files a folder holds, by name.
std::vector<std::string> files_in(const std::string& dir) {
    // Only plain files are listed; directories, '.' and '..' among them, are skipped. Names are
    // sorted so the expected lists can be written in name order. A folder that cannot be listed
    // gives none.
    std::vector<std::string> out;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(found.cFileName);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
}

// A panel file in a folder of its own, read as a document.
struct panel_on_disk {
    // Members are built in declaration order: dir first, then path writes panel.cfg into it, then
    // doc reads that file. Putting doc before path would read a file not yet written.
    temp_dir dir;
    std::string path;
    std::vector<std::string> warnings;
    panel_document doc;
    panel_on_disk(const std::string& name, const std::string& bytes)
        : dir("edit_" + name), path(dir.put("panel.cfg", bytes)), doc(path, warnings) {}
};

// Shorthand for an absent width, height or window size in the rows below.
const std::nullopt_t none = std::nullopt;

// One move case: find the gauge by key, move it to box, and expect the fixture with `before`
// replaced by `after`, every other byte unchanged.
struct move_row {
    const char* name;
    const std::string* panel;
    const char* key;  // as a script names it
    // An absent width or height stays absent from the line if the line had none.
    line_box box;
    const char* before;  // the line as the fixture has it
    const char* after;   // the line as the move must leave it
};

// Keys come in any case, with or without a section; a bare key is enough where only one window has
// it. Fields added to a line copy its own separator: "   5 ,   6" moved to {7, 8, 60, 70} becomes
// "   7 ,   8 ,   60 ,   70".
const move_row move_rows[] = {
    {"crlf: a box with a trailing comment", &crlf_panel, "Window00/gauge00", {80, 155, 146, 179},
     "gauge00=Aquilo!Aquilo, 70, 150, 146, 179   // the autopilot\r\n",
     "gauge00=Aquilo!Aquilo, 80, 155, 146, 179   // the autopilot\r\n"},
    {"crlf: the width alone given, moved", &crlf_panel, "window00/GAUGE01", {275, 160, 150, none},
     "gauge01=Cisterna_L!Cisterna_L, 270, 160, 150\r\n", "gauge01=Cisterna_L!Cisterna_L, 275, 160, 150\r\n"},
    {"crlf: the width alone given, sized", &crlf_panel, "Window00/gauge01", {270, 160, 140, 141},
     "gauge01=Cisterna_L!Cisterna_L, 270, 160, 150\r\n", "gauge01=Cisterna_L!Cisterna_L, 270, 160, 140, 141\r\n"},
    {"crlf: the second window", &crlf_panel, "Window01/gauge00", {-10, 5, 300, 200},
     "gauge00=Radio!Radio, 0, 0, 300, 200\r\n", "gauge00=Radio!Radio, -10, 5, 300, 200\r\n"},
    {"lf: tabs and spaces kept, key in another case", &lf_panel, "gauge00", {15, 25, none, none},
     "\tGauge00 =\tAquilo!Aquilo ,  10 ,\t20\t\n", "\tGauge00 =\tAquilo!Aquilo ,  15 ,\t25\t\n"},
    {"lf: no spaces at all", &lf_panel, "Gauge01", {1, 3, 30, 40}, "GAUGE01=Fuel!Gauge,1,2,30,40\n",
     "GAUGE01=Fuel!Gauge,1,3,30,40\n"},
    {"lf: a size added in the line's own spacing, before its comment", &lf_panel, "gauge02", {7, 8, 60, 70},
     "  gauge02  =  Fuel!Gauge ,   5 ,   6   // spaced\n",
     "  gauge02  =  Fuel!Gauge ,   7 ,   8 ,   60 ,   70   // spaced\n"},
    {"mixed: extra fields after the box stay", &mixed_panel, "Window00/gauge01", {9, 10, 55, 65},
     "gauge01=Fuel!Gauge, 7, 8, 50, 60, FO, extra two // two extra\n",
     "gauge01=Fuel!Gauge, 9, 10, 55, 65, FO, extra two // two extra\n"},
    {"mixed: an empty height field filled", &mixed_panel, "Window00/gauge00", {5, 6, 221, 100},
     "gauge00=Fuel!Gauge, 5, 6, 221,,FO ; an empty height\r\n",
     "gauge00=Fuel!Gauge, 5, 6, 221,100,FO ; an empty height\r\n"},
    {"mixed: Windows-1252 bytes before the box, which the reader shows as UTF-8", &mixed_panel, "Window00/gauge02",
     {13, 14, 40, 40}, "gauge02=Orologi\xe8!Ora \x80, 11, 12, 40, 40 // Windows-1252 before the box\n",
     "gauge02=Orologi\xe8!Ora \x80, 13, 14, 40, 40 // Windows-1252 before the box\n"},
    {"mixed: a texture of the 3D cockpit", &mixed_panel, "VCockpit01/gauge00", {3, 4, 64, 64},
     "gauge00=Fuel!Gauge, 1, 2, 64, 64\r\n", "gauge00=Fuel!Gauge, 3, 4, 64, 64\r\n"},
};

TEST(panel_edit, a_panel_read_and_saved_without_a_change_is_the_same_bytes) {
    for (const std::string* panel : {&crlf_panel, &lf_panel, &mixed_panel, &windows_panel}) {
        // The first 20 characters are enough to tell the fixtures apart in a failure.
        SCOPED_TRACE(panel->substr(0, 20));
        panel_on_disk p("unchanged", *panel);
        EXPECT_EQ(p.doc.text(), *panel);
        EXPECT_FALSE(p.doc.unsaved());
        // save() returns false and writes nothing when there are no unsaved changes.
        EXPECT_FALSE(p.doc.save()) << "nothing to write";
        // save_as_copy writes even an unchanged document.
        p.doc.save_as_copy(p.dir.path + "\\copy.cfg");
        EXPECT_EQ(read_file(p.path), *panel);
        EXPECT_EQ(read_file(p.dir.path + "\\copy.cfg"), *panel);
        // No .bak appears when the file was not changed.
        EXPECT_EQ(files_in(p.dir.path), (std::vector<std::string>{"copy.cfg", "panel.cfg"}))
            << "no backup of a file not changed";
    }
}

TEST(panel_edit, a_move_changes_the_numbers_of_its_own_line_only_and_undo_gives_the_file_back) {
    for (const move_row& row : move_rows) {
        SCOPED_TRACE(row.name);
        panel_on_disk p("move", *row.panel);
        const gauge_ref g = p.doc.find_gauge(row.key);
        // move returns true when the line's text changed, which also makes one undo step.
        EXPECT_TRUE(p.doc.move(g, row.box));
        const std::string moved = replaced(*row.panel, row.before, row.after);
        EXPECT_EQ(p.doc.text(), moved);
        EXPECT_EQ(p.doc.box(g), row.box);
        EXPECT_TRUE(p.doc.unsaved());
        ASSERT_TRUE(p.doc.save());
        EXPECT_EQ(read_file(p.path), moved);
        // Each save first keeps the file as it stood in panel.cfg.bak.
        EXPECT_EQ(read_file(p.path + ".bak"), *row.panel) << "the version before, kept";
        EXPECT_FALSE(p.doc.unsaved());
        ASSERT_TRUE(p.doc.undo());
        EXPECT_EQ(p.doc.text(), *row.panel);
        ASSERT_TRUE(p.doc.save());
        EXPECT_EQ(read_file(p.path), *row.panel) << "undone and saved: the file as read";
        // After the undo and second save, the .bak holds the moved version: it is always the file
        // as it was before the latest save.
        EXPECT_EQ(read_file(p.path + ".bak"), moved);
        // Only the file and its backup remain, so saving leaves no temporary file behind.
        EXPECT_EQ(files_in(p.dir.path), (std::vector<std::string>{"panel.cfg", "panel.cfg.bak"}))
            << "no temporary file left";
    }
}

TEST(panel_edit, every_move_undone_gives_the_file_as_read_and_redone_gives_them_all_again) {
    for (const std::string* panel : {&crlf_panel, &lf_panel, &mixed_panel}) {
        SCOPED_TRACE(panel->substr(0, 20));
        panel_on_disk p("undo_all", *panel);
        std::string all = *panel;
        int moves = 0;
        for (const move_row& row : move_rows) {
            // Rows are matched to the fixture by pointer, so only this panel's rows apply.
            if (row.panel != panel) continue;
            const gauge_ref g = p.doc.find_gauge(row.key);
            // Rows of one line build on each other: move from where it stands.
            line_box box = row.box;
            // A move that leaves the line as it stands returns false and adds no step, so it is
            // not counted.
            if (!p.doc.move(g, box)) continue;
            ++moves;
            // all keeps the text after the last move, for comparison once everything is redone.
            all = p.doc.text();
        }
        // At least two moves, so the undo and redo order is actually exercised.
        ASSERT_GT(moves, 1);
        for (int k = 0; k < moves; ++k) ASSERT_TRUE(p.doc.undo());
        EXPECT_FALSE(p.doc.undo()) << "nothing left to undo";
        EXPECT_EQ(p.doc.text(), *panel);
        // With every step undone, the document counts as saved again, and save writes nothing.
        EXPECT_FALSE(p.doc.unsaved());
        EXPECT_FALSE(p.doc.save());
        EXPECT_EQ(read_file(p.path), *panel);
        for (int k = 0; k < moves; ++k) ASSERT_TRUE(p.doc.redo());
        EXPECT_FALSE(p.doc.redo());
        EXPECT_EQ(p.doc.text(), all);
    }
}

TEST(panel_edit, a_change_after_an_undo_drops_what_could_be_redone) {
    panel_on_disk p("redo", lf_panel);
    const gauge_ref g = p.doc.find_gauge("gauge00");
    // gauge00 reads X as 10 here; this changes it to 11.
    ASSERT_TRUE(p.doc.move(g, {11, 20, none, none}));
    ASSERT_TRUE(p.doc.undo());
    // A new move after an undo clears what could have been redone.
    ASSERT_TRUE(p.doc.move(g, {12, 20, none, none}));
    EXPECT_FALSE(p.doc.can_redo());
    // The undone 11 is gone, so the text differs from the fixture only by the 12.
    EXPECT_EQ(p.doc.text(), replaced(lf_panel, "  10 ,", "  12 ,"));
    EXPECT_FALSE(p.doc.move(g, {12, 20, none, none})) << "no step for a move that changes nothing";
    ASSERT_TRUE(p.doc.undo());
    // One undo is enough to empty the history, since the step to 11 was undone and then dropped.
    EXPECT_FALSE(p.doc.can_undo());
}

TEST(panel_edit, a_line_moved_back_by_hand_keeps_its_bytes) {
    // Numbers equal to those read are not written again: "010" stays.
    const std::string panel = "[Window00]\nsize_mm=100,100\ngauge00=A!B, 010, +5\n";
    panel_on_disk p("back", panel);
    const gauge_ref g = p.doc.find_gauge("gauge00");
    ASSERT_TRUE(p.doc.move(g, {11, 5, none, none}));
    // X changes from "010" to "11", while "+5" is untouched because Y stays 5.
    EXPECT_EQ(p.doc.text(), replaced(panel, "010", "11"));
    ASSERT_TRUE(p.doc.move(g, {10, 5, none, none}));
    // Moving back to 10 equals the number read, so "010" returns with the original bytes rather
    // than "10".
    EXPECT_EQ(p.doc.text(), panel);
}

struct place_row {
    const char* name;
    const std::string* panel;
    const char* window;
    window_layout layout;
    const char* before;
    const char* after;
};

// New numbers are written with three decimals, so 0.5 becomes "0.500", 0.12345 "0.123" and 1/3
// "0.333". A number equal to the one read keeps its bytes, so "0.1234" stays. Added lines use
// lower-case keys and the file's line end, and go after the section's last key before its gauge
// lines.
const place_row place_rows[] = {
    {"both lines changed in their own spacing, key case kept", &windows_panel, "Window01",
     {screen_fractions{0.5, 0.6}, screen_fractions{0.3, 0.2}},
     "Window_Pos= 0.10 , 0.200   ; top left\r\nwindow_size=0.25,0.1234\r\n",
     "Window_Pos= 0.500 , 0.600   ; top left\r\nwindow_size=0.300,0.200\r\n"},
    {"moved only: the size keeps every digit, an unchanged number its bytes", &windows_panel, "window01",
     {screen_fractions{0.5, 0.2}, screen_fractions{0.25, 0.1234}}, "Window_Pos= 0.10 , 0.200",
     "Window_Pos= 0.500 , 0.200"},
    {"three decimals", &windows_panel, "Window01", {screen_fractions{0.12345, 1.0 / 3}, screen_fractions{0.25, 0.1234}},
     "Window_Pos= 0.10 , 0.200", "Window_Pos= 0.123 , 0.333"},
    {"added after the last key, with the file's CR LF", &windows_panel, "Window00",
     {screen_fractions{0, 0.75}, screen_fractions{1, 0.25}}, "size_mm=1024,768\r\n",
     "size_mm=1024,768\r\nwindow_pos=0.000,0.750\r\nwindow_size=1.000,0.250\r\n"},
    {"added after the last key before the gauge lines", &crlf_panel, "Window00", {screen_fractions{0.1, 0.2}, none},
     "visible=1\r\n", "visible=1\r\nwindow_pos=0.100,0.200\r\n"},
    {"added after the header where the section starts with its gauges", &crlf_panel, "Window01",
     {screen_fractions{0.1, 0.2}, screen_fractions{0.3, 0.4}}, "[Window01]\r\nsize_mm=300,200\r\n",
     "[Window01]\r\nsize_mm=300,200\r\nwindow_pos=0.100,0.200\r\nwindow_size=0.300,0.400\r\n"},
    {"added with LF in an LF file", &lf_panel, "Window00", {screen_fractions{0.5, 0.5}, none},
     "SIZE_MM = 800 , 600   \n", "SIZE_MM = 800 , 600   \nwindow_pos=0.500,0.500\n"},
};

TEST(panel_edit, a_window_placed_gains_or_changes_exactly_its_window_pos_and_window_size_lines) {
    for (const place_row& row : place_rows) {
        SCOPED_TRACE(row.name);
        panel_on_disk p("place", *row.panel);
        // find_window gives the window's index for place; names match in any case, as "window01"
        // shows.
        const std::size_t w = p.doc.find_window(row.window);
        EXPECT_TRUE(p.doc.place(w, row.layout));
        const std::string placed = replaced(*row.panel, row.before, row.after);
        EXPECT_EQ(p.doc.text(), placed);
        ASSERT_TRUE(p.doc.save());
        EXPECT_EQ(read_file(p.path), placed);
        ASSERT_TRUE(p.doc.undo());
        EXPECT_EQ(p.doc.text(), *row.panel);
    }
}

// A line added at the very end must first close the unended last line. It takes the line end of
// the line before, or CR LF when no line in the file has one.
TEST(panel_edit, a_line_added_after_the_last_line_of_a_file_without_a_final_line_end) {
    const struct {
        const char* name;
        std::string panel, added;
    } rows[] = {
        {"ended as the line before", "[Window00]\r\nsize_mm=100\nvisible=1", "\nwindow_pos=0.250,0.750"},
        {"CR LF where no line has an end", "[Window00]", "\r\nwindow_pos=0.250,0.750"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel_on_disk p("last_line", row.panel);
        // Index 0 is [Window00], the only section in both rows.
        ASSERT_TRUE(p.doc.place(0, {screen_fractions{0.25, 0.75}, none}));
        EXPECT_EQ(p.doc.text(), row.panel + row.added);
    }
}

TEST(panel_edit, a_window_pos_of_one_value_gains_its_second) {
    const std::string panel = "[Window00]\nwindow_pos=0.5\n";
    panel_on_disk p("one_value", panel);
    // A window_pos with a single value reads Y as 0.
    EXPECT_EQ(p.doc.layout(0).pos, (screen_fractions{0.5, 0})) << "Y not given reads 0";
    ASSERT_TRUE(p.doc.place(0, {screen_fractions{0.5, 0.25}, none}));
    // X is unchanged, so "0.5" keeps its bytes, and only ",0.250" is appended for Y.
    EXPECT_EQ(p.doc.text(), "[Window00]\nwindow_pos=0.5,0.250\n");
}

TEST(panel_edit, a_texture_of_the_3d_cockpit_has_no_place_on_the_screen) {
    panel_on_disk p("vc", windows_panel);
    try {
        // place throws host_error for a texture section and leaves the text as it was.
        p.doc.place(p.doc.find_window("VCockpit01"), {screen_fractions{0.1, 0.1}, none});
        ADD_FAILURE() << "placed a texture";
    } catch (const gauge_host::host_error& e) {
        EXPECT_NE(std::string(e.what()).find("[VCockpit01] is a texture of the 3D cockpit, not a window on the screen"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(p.doc.text(), windows_panel);
}

TEST(panel_edit, gauge_lines_and_windows_are_found_by_their_names_in_any_case_or_told_why_not) {
    const std::string panel =
        "[Window00]\n"
        "gauge00=A!A, 1, 2\n"
        "gauge01=A!A, 1, 2\n"
        "Gauge01=A!A, 3, 4\n"
        "gauge02=A!A, one, 2\n"
        "[Window01]\n"
        "gauge00=A!A, 1, 2\n"
        "gauge05=A!A, 1, 2\n";
    panel_on_disk p("names", panel);
    const struct {
        const char* name;
        // gauge_ref is {window, gauge}, both counted by order in the file: gauge05 is the second
        // gauge line of the second window, so {1, 1}.
        std::optional<gauge_ref> found;
        const char* why;
    } rows[] = {
        {"gauge05", gauge_ref{1, 1}, ""},
        {"GAUGE05", gauge_ref{1, 1}, ""},
        {"Window01/gauge00", gauge_ref{1, 0}, ""},
        {"window00/GAUGE00", gauge_ref{0, 0}, ""},
        {"gauge00", none, "gauge00 is in more than one window ([Window00] line 2, [Window01] line 7): name it with "
                          "its section, e.g. Window00/gauge00"},
        {"gauge01", none, "gauge01 is given more than once ([Window00] line 3, [Window00] line 4)"},
        {"gauge02", none, ":5: gauge02 cannot be read, so it cannot be moved"},
        {"gauge09", none, ": no gauge line gauge09"},
        {"Window01/gauge01", none, ": no gauge line gauge01 in [Window01]"},
        {"Window07/gauge00", none, ": no section [Window07]"},
        {"Window1/gauge00", none, ": no section [Window1]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            const gauge_ref g = p.doc.find_gauge(row.name);
            ASSERT_TRUE(row.found) << "found a line";
            EXPECT_EQ(g, *row.found);
        } catch (const gauge_host::host_error& e) {
            EXPECT_FALSE(row.found) << e.what();
            EXPECT_NE(std::string(e.what()).find(row.why), std::string::npos) << e.what();
        }
    }
    // The name leads with the section because the panel has more than one window.
    EXPECT_EQ(p.doc.gauge_name({1, 1}), "Window01/gauge05") << "led by its section: the panel has two windows";
}

TEST(panel_edit, a_file_changed_on_disk_is_never_overwritten_and_the_message_says_why) {
    const struct {
        const char* name;
        std::optional<std::string> on_disk;  // none: removed
        const char* why;
    } rows[] = {
        {"rewritten", lf_panel + "; a line added by someone else\n", "the file changed on disk since it was read"},
        {"same size, other bytes", replaced(lf_panel, "Main", "Mine"), "the file changed on disk since it was read"},
        {"removed", none, "cannot be read again"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        panel_on_disk p("changed", lf_panel);
        ASSERT_TRUE(p.doc.move(p.doc.find_gauge("gauge00"), {15, 25, none, none}));
        // The file is rewritten or deleted after the move, behind the document's back.
        if (row.on_disk)
            p.dir.put("panel.cfg", *row.on_disk);
        else
            DeleteFileA(p.path.c_str());
        EXPECT_TRUE(p.doc.changed_on_disk());
        try {
            p.doc.save();
            ADD_FAILURE() << "saved over a changed file";
        } catch (const gauge_host::host_error& e) {
            const std::string what = e.what();
            // The message starts with the path and "nothing written", then says why, all on one
            // line.
            EXPECT_EQ(what.find(p.path + ": nothing written"), 0u) << what;
            EXPECT_NE(what.find(row.why), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << "one line";
        }
        if (row.on_disk) {
            EXPECT_EQ(read_file(p.path), *row.on_disk);
            // A refused save writes neither a backup nor a temporary file.
            EXPECT_EQ(files_in(p.dir.path), std::vector<std::string>{"panel.cfg"}) << "no backup, no temporary";
        } else {
            EXPECT_TRUE(files_in(p.dir.path).empty());
        }
        // The move is still held, so it can be saved elsewhere or reloaded away.
        EXPECT_TRUE(p.doc.unsaved()) << "the changes are kept";
    }
}

TEST(panel_edit, a_reload_reads_the_file_as_it_now_is_and_drops_the_changes) {
    panel_on_disk p("reload", lf_panel);
    ASSERT_TRUE(p.doc.move(p.doc.find_gauge("gauge00"), {15, 25, none, none}));
    const std::string now = replaced(lf_panel, "Main", "Mine");
    p.dir.put("panel.cfg", now);
    // reload reads the file as it is now, dropping the move and the undo history with it.
    p.doc.reload(p.warnings);
    EXPECT_EQ(p.doc.text(), now);
    EXPECT_FALSE(p.doc.can_undo());
    EXPECT_FALSE(p.doc.changed_on_disk());
}

// What the view is told, as it is told.
struct told_view : gauge_host::layout_view {
    std::vector<std::string> calls;
    // Width and height are appended only when present, so a line that gives only X, Y and W prints
    // three numbers.
    void gauge_moved(gauge_ref g, const line_box& b) override {
        calls.push_back("gauge " + std::to_string(g.window) + "/" + std::to_string(g.gauge) + " " +
                        std::to_string(b.x) + "," + std::to_string(b.y) +
                        (b.width ? "," + std::to_string(*b.width) : "") + (b.height ? "," + std::to_string(*b.height) : ""));
    }
    // A missing pos prints as -1.000, and the size prints only as whether there is one.
    void window_placed(std::size_t w, const window_layout& l) override {
        char buf[80];
        std::snprintf(buf, sizeof buf, "window %zu %.3f,%.3f %s", w, l.pos ? l.pos->x : -1, l.pos ? l.pos->y : -1,
                      l.size ? "sized" : "unsized");
        calls.push_back(buf);
    }
};

// Undo reports the state it restores: the undone place reports no pos, and the undone move reports
// the file's own 270,160,150 with no height. The one redo reapplies the move, which was the last
// step undone.
TEST(panel_edit, the_view_is_told_every_change_undo_and_redo) {
    panel_on_disk p("view", crlf_panel);
    told_view view;
    p.doc.set_view(&view);
    p.doc.move(p.doc.find_gauge("Window00/gauge01"), {1, 2, 3, 4});
    p.doc.place(1, {screen_fractions{0.5, 0.25}, none});
    p.doc.undo();
    p.doc.undo();
    p.doc.redo();
    EXPECT_EQ(view.calls, (std::vector<std::string>{
                              "gauge 0/1 1,2,3,4",
                              "window 1 0.500,0.250 unsized",
                              "window 1 -1.000,-1.000 unsized",
                              "gauge 0/1 270,160,150",
                              "gauge 0/1 1,2,3,4",
                          }));
}

// The script lines, and the recording that writes them.
TEST(panel_edit, script_lines_that_edit_read_as_written_and_are_refused_with_why) {
    using gauge_host::script_command;
    // Each row lists what parse_script must fill in: name, point, whether W and H were given, the
    // four screen fractions for place, and the file for save.
    const struct {
        const char* line;
        script_command::kind_t kind;
        const char* name;
        PIXPOINT point;
        bool sized;
        int w, h;
        double screen[4];
        const char* file;
    } rows[] = {
        {"move Window01/gauge03 10 -20", script_command::move, "Window01/gauge03", {10, -20}, false, 0, 0, {}, ""},
        {"move gauge03 0x10 20 30 40  # a comment", script_command::move, "gauge03", {16, 20}, true, 30, 40, {}, ""},
        {"move \"Window 2/gauge 1\" 1 2", script_command::move, "Window 2/gauge 1", {1, 2}, false, 0, 0, {}, ""},
        {"place Window01 0.25 0.5", script_command::place, "Window01", {0, 0}, false, 0, 0, {0.25, 0.5}, ""},
        {"place Window01 -0.1 1 0.3 0.125", script_command::place, "Window01", {0, 0}, true, 0, 0,
         {-0.1, 1, 0.3, 0.125}, ""},
        {"undo", script_command::undo, "", {0, 0}, false, 0, 0, {}, ""},
        {"save", script_command::save, "", {0, 0}, false, 0, 0, {}, ""},
        {"save \"C:\\My panels\\panel.cfg\"", script_command::save, "", {0, 0}, false, 0, 0, {},
         "C:\\My panels\\panel.cfg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const auto c = gauge_host::parse_script(row.line, "edit.txt");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].kind, row.kind);
        // edits() is true for move, place, undo and save alike.
        EXPECT_TRUE(c[0].edits());
        EXPECT_EQ(c[0].name, row.name);
        EXPECT_EQ(c[0].point.x, row.point.x);
        EXPECT_EQ(c[0].point.y, row.point.y);
        EXPECT_EQ(c[0].sized, row.sized);
        EXPECT_EQ(c[0].width, row.w);
        EXPECT_EQ(c[0].height, row.h);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c[0].screen[i], row.screen[i]) << i;
        EXPECT_EQ(c[0].file, row.file);
    }
    // move takes two or four numbers, never three or five. W and H range from 1 to 16384. Place
    // takes X and Y from -10 to 10 and W and H above 0, so both 0 and 0.0004 are refused, and so
    // is nan.
    const struct {
        const char* line;
        const char* says;
    } bad[] = {
        {"move gauge03 10", "move takes KEY X Y [W H]"},
        {"move gauge03 10 20 30", "move takes KEY X Y [W H]"},
        {"move gauge03 10 20 30 40 50", "move takes KEY X Y [W H]"},
        {"move gauge03 1.5 20", "X and Y must be whole numbers"},
        {"move gauge03 1 2 0 40", "W and H must be whole numbers from 1 to 16384"},
        {"move gauge03 1 2 30 16385", "W and H must be whole numbers from 1 to 16384"},
        {"place Window01 0.5", "place takes WINDOW X Y [W H]"},
        {"place Window01 half 0.5", "X and Y must be fractions of the screen from -10 to 10"},
        {"place Window01 0.5 0.5 0 0.5", "W and H must be fractions of the screen above 0"},
        {"place Window01 0.5 0.5 0.0004 0.5", "W and H must be fractions of the screen above 0"},
        {"place Window01 0.5 nan", "X and Y must be fractions"},
        {"undo 2", "undo takes nothing"},
        {"save a b", "save takes [FILE]"},
    };
    for (const auto& row : bad) {
        SCOPED_TRACE(row.line);
        try {
            gauge_host::parse_script(std::string("frame\n") + row.line, "edit.txt");
            ADD_FAILURE() << "read";
        } catch (const gauge_host::host_error& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find("edit.txt:2: "), 0u) << what;
            EXPECT_NE(what.find(row.says), std::string::npos) << what;
        }
    }
}

TEST(panel_edit, a_recording_writes_the_edits_as_the_lines_that_make_them_again) {
    temp_dir dir("record");
    const std::string file = dir.path + "\\session.txt";
    gauge_host::session_recorder r(file, "gauge-host panel run panel.cfg THIS-FILE", false);
    r.frame();
    // An absent width and height write only X and Y.
    r.moved("Window00/gauge01", {10, 20, none, none});
    // A key containing a space is written quoted.
    r.moved("gauge 1", {-3, 4, 50, 60});
    // The last argument decides whether the size is written; with false only the position is.
    // Fractions are written with three decimals.
    r.placed("Window01", {screen_fractions{0.125, 0.5}, screen_fractions{0.25, 0.75}}, true);
    r.placed("Window01", {screen_fractions{0.125, 0.5}, screen_fractions{0.25, 0.75}}, false);
    r.undone();
    r.saved_panel();
    r.saved_panel("C:\\My panels\\copy.cfg");
    // The file ends in "texts" with no finish call, since it is rewritten after each step.
    EXPECT_EQ(read_file(file),
              "# A gauge-host show session; replay it with\n"
              "#   gauge-host panel run panel.cfg THIS-FILE\n"
              "frame 1\n"
              "move Window00/gauge01 10 20\n"
              "move \"gauge 1\" -3 4 50 60\n"
              "place Window01 0.125 0.500 0.250 0.750\n"
              "place Window01 0.125 0.500\n"
              "undo\n"
              "save\n"
              "save \"C:\\My panels\\copy.cfg\"\n"
              "texts\n");
    EXPECT_NO_THROW(gauge_host::parse_script(read_file(file), "session.txt")) << "it reads back";
}

// The program: `panel run` moves the gauge in the picture it draws and in
// the file it saves; `run` on modules refuses an editing script.
// A panel folder: the fixture module as Big.gau beside a panel.cfg.
struct fixture_folder {
    // Copies the fixture module in as Big.gau, so the panel's "Big!" lines load it.
    temp_dir dir;
    std::string cfg;
    fixture_folder(const std::string& name, const std::string& panel) : dir(name) {
        dir.copy(fixture_path("fixture_panel"), "Big.gau");
        cfg = dir.put("panel.cfg", panel);
    }
};

TEST(panel_edit, panel_run_moves_the_gauge_in_its_pictures_and_saves_exactly_that_line) {
    const std::string panel =
        "// two gauges\r\n"
        "[Window00]\r\n"
        "size_mm=300,200 ; the window\r\n"
        "gauge00=Big!fixture_panel, 0, 0, 128, 96 // big\r\n"
        "gauge01=Big!fixture_panel, 200, 100, 64\r\n";
    fixture_folder folder("run", panel);
    temp_dir& dir = folder.dir;
    const std::string& cfg = folder.cfg;
    // Trace: the gauge01 move is undone; two saves follow the gauge00 move and the place; then
    // three undos take back the place, then the gauge00 move, and find nothing left. Nothing is
    // saved after them, so the files keep both edits.
    const std::string script = dir.put("edit.txt",
                                       "move GAUGE00 100 50\n"
                                       "render moved.png\n"
                                       "move gauge01 10 10 32 24\n"
                                       "undo\n"
                                       "place Window00 0.1 0.2\n"
                                       "save\n"
                                       "save copy.cfg\n"
                                       "undo\n"
                                       "undo\n"
                                       "undo\n");
    // Each reported line is led by its script line number.
    const program_result r = run_program("panel run panel.cfg edit.txt", {}, dir.path);
    EXPECT_EQ(r.status, 0u) << r.err;
    // The fixture's events are its own business here.
    std::string said;
    std::istringstream lines(r.out);
    // Event lines come from the fixture module and vary, so they are filtered out.
    for (std::string line; std::getline(lines, line);)
        if (line.find(": event ") == std::string::npos) said += line + "\n";
    EXPECT_EQ(said,
              "1: moved gauge00=Big!fixture_panel, 100, 50, 128, 96 // big\n"
              "2: rendered moved.png (300 x 200)\n"
              "3: moved gauge01=Big!fixture_panel, 10, 10, 32, 24\n"
              "4: undone: gauge01=Big!fixture_panel, 200, 100, 64\n"
              "5: placed Window00 window_pos 0.100,0.200, window_size as the file leaves it\n"
              "6: saved panel.cfg, the version before kept as panel.cfg.bak\n"
              "7: saved a copy as copy.cfg\n"
              "8: undone: Window00 window_pos as the file leaves it, window_size as the file leaves it\n"
              "9: undone: gauge00=Big!fixture_panel, 0, 0, 128, 96 // big\n"
              "10: nothing to undo\n");
    // The saved file holds the gauge00 move and a window_pos line after size_mm with the file's CR
    // LF; gauge01 is untouched.
    const std::string saved = replaced(replaced(panel, "0, 0, 128", "100, 50, 128"), "size_mm=300,200 ; the window\r\n",
                                       "size_mm=300,200 ; the window\r\nwindow_pos=0.100,0.200\r\n");
    EXPECT_EQ(read_file(cfg), saved);
    // The .bak is the file as read, since the file was saved once.
    EXPECT_EQ(read_file(cfg + ".bak"), panel);
    EXPECT_EQ(read_file(dir.path + "\\copy.cfg"), saved);
    // The picture after the move is what the saved file draws.
    const program_result render = run_program("panel render panel.cfg --window 0 -o saved.png", {}, dir.path);
    EXPECT_EQ(render.status, 0u) << render.err;
    const std::string moved_png = read_file(dir.path + "\\moved.png");
    EXPECT_FALSE(moved_png.empty());
    EXPECT_TRUE(moved_png == read_file(dir.path + "\\saved.png")) << "the saved file draws what the script drew";
    const program_result before = run_program("panel render panel.cfg.bak --window 0 -o before.png", {}, dir.path);
    EXPECT_EQ(before.status, 0u) << before.err;
    // Rendering the .bak gives different bytes, so the comparison above is not trivially true.
    EXPECT_FALSE(moved_png == read_file(dir.path + "\\before.png")) << "the move shows";
}

// "run" on a module has no panel.cfg, so an editing line is refused. Errors from the panel name
// the script line and then panel.cfg.
TEST(panel_edit, a_script_that_edits_is_refused_without_a_panel_and_a_failed_save_names_its_line) {
    fixture_folder folder("refused", "[Window00]\ngauge00=Big!fixture_panel, 0, 0\n[VCockpit01]\ntexture=$vc\n");
    temp_dir& dir = folder.dir;
    dir.put("edit.txt", "frame\nmove gauge00 1 2\n");
    dir.put("nosuch.txt", "move gauge07 1 2\n");
    dir.put("texture.txt", "frame\nplace VCockpit01 0.1 0.1\n");
    const struct {
        std::string args, says;
    } rows[] = {
        {"run Big.gau edit.txt", "gauge-host: edit.txt:2: changes a panel.cfg, which `panel run` drives; there is none here\n"},
        {"panel run panel.cfg nosuch.txt", "gauge-host: nosuch.txt:1: panel.cfg: no gauge line gauge07\n"},
        {"panel run panel.cfg texture.txt",
         "gauge-host: texture.txt:2: panel.cfg: [VCockpit01] is a texture of the 3D cockpit, not a window on the "
         "screen\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const program_result r = run_program(row.args, {}, dir.path);
        // Each case exits with status 1, with the message on the error stream.
        EXPECT_EQ(r.status, 1u);
        EXPECT_EQ(r.err, row.says);
        // No numbered step report appears on the output.
        EXPECT_EQ(r.out.find("1: "), std::string::npos) << "nothing ran: " << r.out;
    }
}

// The live window's panel: a move shows at once, in the one mapping
// from window to gauges, and the recording replays to the same file.
TEST(panel_edit, a_live_panel_moves_the_gauge_at_once_and_records_each_change_as_its_line) {
    const std::string panel =
        "[Window00]\r\n"
        "size_mm=300,200\r\n"
        "gauge00=Big!fixture_panel, 0, 0, 128, 96\r\n"
        "gauge01=Missing!Clock, 200, 100 ; a placeholder\r\n";
    fixture_folder folder("live", panel);
    temp_dir& dir = folder.dir;
    const std::string& cfg = folder.cfg;
    const std::string recording = dir.path + "\\session.txt";
    std::vector<std::string> warnings;
    panel_document doc(cfg, warnings);
    gauge_host::trace_log trace;
    gauge_host::session_recorder recorder(recording, "gauge-host panel run panel.cfg THIS-FILE", false);
    {
        gauge_host::live_panel live(gauge_host::load_panel_scene(doc.cfg(), 0, false, {{}, true}, warnings),
                                    gauge_host::live_options{.aircraft = false}, trace, &recorder);
        // Ties the live panel to the document's window 0, so edits go to both the picture and the
        // file.
        live.edit(doc, std::size_t(0));
        // Factor 2 doubles every box on screen: gauge00 at 0,0 128x96 covers 0 to 256 by 0 to 192.
        live.set_factor(2);
        EXPECT_EQ(live.at({30, 30}).gauge, 0);
        ASSERT_TRUE(live.move_gauge(0, {100, 50, 64, 48}));
        // After the move, X 100 at factor 2 is drawn at 200, and W 64 at 128.
        EXPECT_EQ(live.placed().boxes[0].x, 200) << "drawn where it now stands, at the window's factor";
        EXPECT_EQ(live.placed().boxes[0].w, 128);
        // 30,30 was inside the old box and is now outside every gauge.
        EXPECT_EQ(live.at({30, 30}).gauge, -1) << "gone from where it was";
        EXPECT_EQ(live.at({201, 101}).gauge, 0);
        // A placeholder moves like any gauge, keeping its square.
        ASSERT_TRUE(live.move_gauge(1, {10, 150, none, none}));
        EXPECT_EQ(live.placed().boxes[1].x, 20);
        // A placeholder's X 10 is drawn at 20, with the placeholder size at the window's factor,
        // since the line gives no size.
        EXPECT_EQ(live.placed().boxes[1].w, 2 * gauge_host::placeholder_size);
        ASSERT_TRUE(live.undo());
        // The undo puts the placeholder back at X 200, drawn at 400.
        EXPECT_EQ(live.placed().boxes[1].x, 400);
        ASSERT_TRUE(live.redo());
        EXPECT_FALSE(live.redo());
        ASSERT_TRUE(live.save());
        // A second save with nothing new returns false.
        EXPECT_FALSE(live.save()) << "nothing new";
        // close finishes the recording before the file is read.
        live.close();
    }
    const std::string saved = doc.text();
    EXPECT_EQ(saved, replaced(replaced(panel, "0, 0, 128, 96", "100, 50, 64, 48"), "200, 100 ;", "10, 150 ;"));
    EXPECT_EQ(read_file(cfg), saved);
    const std::string lines = read_file(recording);
    // The redo is recorded as the move again, so the recording replays without needing a redo
    // command.
    for (const char* line : {"move gauge00 100 50 64 48\n", "move gauge01 10 150\nundo\nmove gauge01 10 150\nsave\n"})
        EXPECT_NE(lines.find(line), std::string::npos) << line << " in:\n" << lines;
    // Replayed on the file as it was, the recording writes the same bytes.
    dir.put("panel.cfg", panel);
    const program_result r = run_program("panel run panel.cfg session.txt", {}, dir.path);
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(read_file(cfg), saved);
}

TEST(panel_edit, a_live_reload_moves_the_gauges_where_the_file_now_puts_them_or_says_it_cannot) {
    temp_dir dir("live_reload");
    const std::string panel = "[Window00]\nsize_mm=300,200\ngauge00=A!A, 0, 0, 50, 50\n";
    const std::string cfg = dir.put("panel.cfg", panel);
    std::vector<std::string> warnings;
    panel_document doc(cfg, warnings);
    gauge_host::trace_log trace;
    gauge_host::live_panel live(gauge_host::load_panel_scene(doc.cfg(), 0, false, {}, warnings),
                                gauge_host::live_options{.aircraft = false}, trace, nullptr);
    live.edit(doc, std::size_t(0));
    ASSERT_TRUE(live.move_gauge(0, {5, 5, 50, 50}));
    // Only the first gauge line's numbers change, and a comment line is added above.
    dir.put("panel.cfg", "; edited elsewhere\n" + replaced(panel, "0, 0, 50", "70, 80, 50"));
    // The file keeps the same gauge lines, so the reload succeeds and the boxes follow the file.
    EXPECT_TRUE(live.reload_document(warnings));
    EXPECT_EQ(live.placed().boxes[0].x, 70);
    EXPECT_EQ(live.placed().boxes[0].y, 80);
    // The move made here before the reload is dropped.
    EXPECT_FALSE(doc.unsaved()) << "the changes made here are dropped";
    EXPECT_TRUE(live.move_gauge(0, {1, 2, 50, 50})) << "and the new file edits as any";
    EXPECT_EQ(live.placed().boxes[0].x, 1);
    dir.put("panel.cfg", panel + "gauge01=B!B, 1, 1\n");
    // A new gauge line changes what the window holds, so the reload is refused.
    EXPECT_FALSE(live.reload_document(warnings)) << "another line: only opening it anew shows it";
    // The document keeps the move made after the first reload.
    EXPECT_TRUE(doc.unsaved()) << "nothing dropped";
}

}  // namespace
