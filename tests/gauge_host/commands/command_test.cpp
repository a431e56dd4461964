// The program as users run it: every command's help, and each kind of bad
// input ending with one message that names the culprit and a non-zero
// status, never a crash or a wait.
#include <gtest/gtest.h>

#include "program.h"

namespace {

// Wraps expect_program with SCOPED_TRACE so that each failure names its arguments. The do/while(0)
// makes the macro one statement, safe under an if without braces.
#define EXPECT_PROGRAM(args, status, stream, text) \
    do {                                           \
        SCOPED_TRACE(args);                        \
        expect_program(args, status, stream, text);\
    } while (0)

// Selects which captured stream expect_program searches.
enum which { out, err };

// Runs the program once and checks its exit status. Then it checks that text appears somewhere in
// the chosen stream, as a substring rather than the whole stream.
void expect_program(const std::string& args, DWORD status, which stream, const std::string& text) {
    const program_result r = run_program(args);
    EXPECT_EQ(r.status, status) << "out: " << r.out << "\nerr: " << r.err;
    const std::string& s = stream == out ? r.out : r.err;
    EXPECT_NE(s.find(text), std::string::npos) << "wanted \"" << text << "\" in: " << s;
}

// Same quoting as in check_test: wraps the text in double quotes so that a path with spaces stays
// one argument.
std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

// Each help text must hold a known phrase, and misuse must give status 2 with its message on
// standard error.
TEST(command_line, every_command_explains_itself) {
    EXPECT_PROGRAM("--help", 0, out, "render MODULE");
    EXPECT_PROGRAM("render --help", 0, out, "--scale S");
    EXPECT_PROGRAM("run --help", 0, out, "65879 heading select up");
    EXPECT_PROGRAM("inspect --help", 0, out, "MISSING");
    // The token listing is matched with its exact spacing and line ending, so a change in column
    // widths fails here.
    EXPECT_PROGRAM("tokens", 0, out, "  106  left-toggle        the lamp of Aquilo's left toggle knob\n");
    EXPECT_PROGRAM("tokens", 0, out, "  65799  right toggle knob       the right toggle on or off\n");
    EXPECT_PROGRAM("tokens extra", 2, err, "expected nothing after tokens");
    EXPECT_PROGRAM("", 2, err, "usage: gauge-host");
    EXPECT_PROGRAM("paint x.gau", 2, err, "unknown command 'paint'");
    EXPECT_PROGRAM("render " + in_quotes(fixture_path("fixture_panel")), 2, err, "-o FILE.png missing");
    EXPECT_PROGRAM("render m.gau --scale 0 -o x.png", 2, err, "--scale 0");
    EXPECT_PROGRAM("render m.gau --set 107 -o x.png", 2, err, "expected TOKEN=VALUE");
}

// Each bad module must be refused by both render and inspect, with status 1 and a message that
// names the problem.
TEST(command_line, refuses_what_is_not_a_good_module_with_its_name_and_the_reason) {
    // A file with the .gau extension that holds plain text, so only its content makes it fail as a
    // PE module.
    temp_file text("not_a_module.gau", "just some text, not a DLL\n");
    const std::string missing = fixture_path("no_such_module");
    const struct {
        const char* name;
        std::string module;
        std::string message;
    } cases[] = {
        {"missing file", missing, missing + ": no such file"},
        {"not a PE file", text.path, text.path + ": not a PE module"},
        {"a DLL without the exports", fixture_path("fixture_no_exports"), "does not export Linkage"},
        {"wrong link version", fixture_path("fixture_wrong_link"),
         "link version 0x0700, this host needs 0x0800"},
        {"wrong gauge header version", fixture_path("fixture_wrong_header"),
         "gauge header version 700, this host needs 800"},
        {"a bitmap id with no resource", fixture_path("fixture_missing_bitmap"),
         "bitmap 0x303 (771) (element #3, icon image 4) has no RT_BITMAP resource"},
        {"an element tree that loops", fixture_path("fixture_loop"), "element tree comes back"},
        {"a library it imports is not there", fixture_path("fixture_foreign_import"),
         "cannot be loaded: it imports GaugeSound.dll, which is not found beside it or on the DLL search path "
         "(Windows error 126)"},
        {"the compiler's runtime as a DLL", fixture_path("fixture_shared_runtime"),
         "cannot be loaded: it imports libgcc_s_dw2-1.dll, which is not found beside it or on the DLL search path; "
         "it is the compiler's own runtime: link the module with -static"},
        {"a null-ended list of 2000 next elements", fixture_path("fixture_long_next"),
         "element #1 (static image): more than 1024 next elements (the limit)"},
        {"a mouse list of 5000 records and its end record", fixture_path("fixture_long_mouse_list"),
         "more than 4096 mouse records (the limit)"},
        {"a mouse list without its end record, running into text", fixture_path("fixture_no_eol"),
         "mouse record 5 is not a mouse record (unknown type 1701998412): the list seems to lack its end record "
         "(MOUSE_RECT_EOL) after mouse record 4, the last good one"},
    };
    temp_file picture("refused.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each module is given to two commands, render writing to the same picture path and
        // inspect.
        for (const std::string& command : {"render " + in_quotes(c.module) + " -o " + in_quotes(picture.path),
                                           "inspect " + in_quotes(c.module)}) {
            // rfind at position 0 tests whether the command starts with "inspect". That command is
            // skipped for the missing bitmap because inspect still lists such a module; a test
            // further down covers that case.
            if (command.rfind("inspect", 0) == 0 && c.module == fixture_path("fixture_missing_bitmap"))
                continue;  // inspect shows such a module: below
            EXPECT_PROGRAM(command, 1, err, c.message);
        }
        // Checked once per case, after both commands, so that neither refused run leaves a picture
        // behind.
        EXPECT_FALSE(file_exists(picture.path)) << "no picture of a refused module";
    }
}

// Modules that break a rule only while they are drawn must fail render with a message naming the
// call and the change. The status is 1, or 3 for the far overrun.
TEST(command_line, a_module_breaking_the_rules_while_running_is_named_with_the_call) {
    temp_file picture("broken.png");
    const struct {
        const char* fixture;
        const char* args;
        DWORD status;
        std::string message;
    } cases[] = {
        {"fixture_grows_calibration", "", 1,
         "fixture_grows_calibration.gau: gauge_callback PRE_DRAW changed element #2 (needle)'s nonlinearity_count "
         "from 3 to 9"},
        {"fixture_grows_icons", "", 1, "update of element #3 changed element #3 (icon)'s icon_count from 3 to 50"},
        {"fixture_text_overrun", "", 1, "update of element #5 wrote past text_capacity (256 bytes)"},
        // Far past: the page after the buffer stops it in its own call.
        {"fixture_text_far_overrun", "", 3, "update of element #5"},
        {"fixture_huge_gauge", "", 1, "a gauge of 5064 x 5048 pixels, more than this host draws (at most 4096 a side)"},
        {"fixture_large_gauge", "--scale 4", 1,
         "fixture_large_gauge.gau: a window of 4064 x 4048 at scale 4 is too large to draw"},
        {"fixture_wide_text", "--scale 2", 1, "impossible text box 16384 x 6 (1 to 4096 a side)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // An empty args gives a double space in the command line, which the argument splitting has
        // to tolerate.
        EXPECT_PROGRAM("render " + in_quotes(fixture_path(c.fixture)) + " " + c.args + " -o " + in_quotes(picture.path),
                       c.status, err, c.message);
        EXPECT_FALSE(file_exists(picture.path));
    }
}

// The script clicks at (5, 5), and the mouse function of record #3 changes record 4's box, which
// is reported with status 1.
TEST(command_line, a_mouse_function_that_moves_an_area_is_named) {
    temp_file script("click.txt", "click 5 5\n");
    EXPECT_PROGRAM("run " + in_quotes(fixture_path("fixture_moves_area")) + " " + in_quotes(script.path), 1, err,
                   "fixture_moves_area.gau: mouse function of mouse record #3 changed mouse record 4's relative_box");
}

// Token 2 is set to 1e300, -inf and nan, and each is hovered. The tooltip's icon argument must
// come out as 2147483647, -2147483648 and 0, while the run still ends with status 0.
TEST(command_line, huge_and_missing_values_never_reach_an_integer) {
    // Token 2 feeds the icon and the tooltip's "%d" argument.
    temp_file script("values.txt", "set 2 1e300\nhover 5 5\nset 2 -inf\nhover 5 5\nset 2 nan\nhover 5 5\nframe\n");
    const program_result r =
        run_program("run " + in_quotes(fixture_path("fixture_panel")) + " " + in_quotes(script.path));
    EXPECT_EQ(r.status, 0u) << r.err;
    for (const char* want : {"2: at (5, 5) cursor hand, mouse record 3, tooltip \"Needle 0.0, icon 2147483647\"",
                             "4: at (5, 5) cursor hand, mouse record 3, tooltip \"Needle 0.0, icon -2147483648\"",
                             "6: at (5, 5) cursor hand, mouse record 3, tooltip \"Needle 0.0, icon 0\""})
        EXPECT_NE(r.out.find(want), std::string::npos) << "wanted: " << want << "\n" << r.out;
}

// inspect keeps listing after a missing bitmap and marks it MISSING on standard output. It still
// reports the error on standard error and exits with status 1.
TEST(command_line, inspect_lists_a_missing_bitmap_and_still_fails) {
    const program_result r = run_program("inspect " + in_quotes(fixture_path("fixture_missing_bitmap")));
    EXPECT_EQ(r.status, 1u);
    EXPECT_NE(r.out.find("0x303    MISSING: has no RT_BITMAP resource in language 1033"), std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("bitmap 0x303 (771) (element #3, icon image 4) has no RT_BITMAP resource"), std::string::npos)
        << r.err;
}

// What check calls an error, inspect still lists, with the problem marked
// right under what it concerns: the listing goes on after it.
TEST(command_line, inspect_lists_what_it_can_and_marks_each_problem_where_it_stands) {
    // Each row gives a fixture, its expected status, output lines that must appear in order, and
    // text expected on standard error. An empty stderr text means standard error must be empty.
    const struct {
        const char* fixture;
        DWORD status;
        std::vector<std::string> in_order;  // on standard output, each after the one before
        std::string on_err;
    } rows[] = {
        {"fixture_falling_calibration", 1,
         {"calibration         point        value        degrees (the host's)", "        2                 (32, 8)",
          "        !! error: needle: element #2 (needle): calibration entry 2 does not rise in value",
          "        3                 (48, 24)", "Mouse list", "Bitmaps"},
         "fixture_falling_calibration.gau: element #2 (needle): calibration entry 2 does not rise in value"},
        {"fixture_no_eol", 1,
         {"   4 END_PARENT", "(no end record: this host reads no further)",
          "!! error: mouse-list: mouse record 5 is not a mouse record (unknown type 1701998412): the list seems to "
          "lack its end record (MOUSE_RECT_EOL) after mouse record 4, the last good one",
          "Bitmaps", "0x401      10 x 4"},
         "fixture_no_eol.gau: mouse record 5 is not a mouse record"},
        {"fixture_tooltip_no_args", 0,
         {"   2   USER", "      !! warning: tooltip: mouse record 2: tooltip \"Needle %1\" shows %1 as it is: it has no arguments",
          "   3   CHILD"},
         ""},
        {"fixture_courier", 0, {"\"Courier New\", drawn with \"Liberation Mono\""}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fixture);
        const program_result r = run_program("inspect " + in_quotes(fixture_path(row.fixture)));
        EXPECT_EQ(r.status, row.status) << r.err;
        // Search cursor into standard output. Each wanted string must start at or after the end of
        // the one before it.
        std::size_t at = 0;
        for (const std::string& want : row.in_order) {
            const std::size_t found = r.out.find(want, at);
            EXPECT_NE(found, std::string::npos) << "wanted after offset " << at << ": " << want << "\n" << r.out;
            // On a miss the cursor stays where it is, so the strings after it are still searched
            // from the last match.
            if (found != std::string::npos) at = found + want.size();
        }
        if (row.on_err.empty()) EXPECT_EQ(r.err, "");
        else EXPECT_NE(r.err.find(row.on_err), std::string::npos) << r.err;
    }
}

TEST(command_line, every_bad_script_line_is_told_on_a_line_of_its_own) {
    temp_file script("three_bad.txt", "frame 1\nfly 1 2\nframe\nset 107\nhover 1\n");
    const program_result r =
        run_program("run " + in_quotes(fixture_path("fixture_panel")) + " " + in_quotes(script.path));
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.err, "gauge-host: " + script.path +
                         ":2: unknown command 'fly' (set, click, hold, frame, render, hover, token, texts, light, window, move, place, undo or save): "
                         "fly 1 2\n"
                         "gauge-host: " + script.path + ":4: set takes TOKEN VALUE: set 107\n"
                         "gauge-host: " + script.path + ":5: hover takes X Y: hover 1\n");
    EXPECT_EQ(r.out, "") << "nothing runs";
}

TEST(command_line, a_bad_script_line_is_named_before_anything_runs) {
    temp_file picture("never.png");
    temp_file script("bad.txt", "set 1 5\nrender " + picture.path + "\nfly 1 2\n");
    EXPECT_PROGRAM("run " + in_quotes(fixture_path("fixture_panel")) + " " + in_quotes(script.path), 1, err,
                   script.path + ":3: unknown command 'fly'");
    EXPECT_FALSE(file_exists(picture.path));
    EXPECT_PROGRAM("run " + in_quotes(fixture_path("fixture_panel")) + " " + in_quotes(script.path + ".none"), 1,
                   err, script.path + ".none: no such file");
}

// A file that is not there, a folder on its way that is not there, and a
// folder where a file should be: each told the same way whichever file it
// is and whichever command reads or writes it.
TEST(command_line, one_fault_is_told_in_one_wording_whatever_the_file) {
    // none is a path under the fixture folder that does not exist. folder is the fixture folder
    // itself, which is used where a file is expected.
    const std::string module = in_quotes(fixture_path("fixture_panel"));
    const std::string none = std::string(GAUGE_HOST_FIXTURE_DIR) + "/no_such", folder = GAUGE_HOST_FIXTURE_DIR;
    temp_file script("wording.txt", "frame\n");
    const struct {
        const char* name;
        std::string args;
        std::string message;
    } rows[] = {
        {"a module", "render " + in_quotes(none + ".gau") + " -o x.png", none + ".gau: no such file"},
        {"a script", "run " + module + " " + in_quotes(none + ".txt"), none + ".txt: no such file"},
        {"a panel", "panel list " + in_quotes(none + ".cfg"), none + ".cfg: no such file"},
        {"a module's folder", "inspect " + in_quotes(none + "/m.gau"), none + "/m.gau: no such folder"},
        {"a script's folder", "run " + module + " " + in_quotes(none + "/s.txt"), none + "/s.txt: no such folder"},
        {"a panel's folder", "panel list " + in_quotes(none + "/p.cfg"), none + "/p.cfg: no such folder"},
        {"a picture's folder", "render " + module + " -o " + in_quotes(none + "/x.png"),
         none + "/x.png: no such folder"},
        {"a script's picture's folder", "run " + module + " -", none + "/y.png: no such folder"},
        {"a trace's folder", "show " + module + " --trace " + in_quotes(none + "/t.txt"),
         none + "/t.txt: no such folder"},
        {"a folder for a module", "inspect " + in_quotes(folder), folder + ": is a folder, not a file"},
        {"a folder for a script", "run " + module + " " + in_quotes(folder), folder + ": is a folder, not a file"},
        {"a folder for a panel", "panel list " + in_quotes(folder), folder + ": is a folder, not a file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the row whose arguments end in " -" gets input: a script line rendering into a
        // missing folder. Every other row gets empty input.
        const program_result r =
            run_program(row.args, row.args.find(" -") != std::string::npos && row.args.back() == '-'
                                      ? "render \"" + none + "/y.png\"\n"
                                      : "");
        EXPECT_EQ(r.status, 1u) << r.out << r.err;
        // The message must be followed by a newline, so it must end its line and carry nothing
        // after it.
        EXPECT_NE(r.err.find(row.message + "\n"), std::string::npos) << "wanted \"" << row.message << "\" in: " << r.err;
        // No raw Windows error text may show through the wording.
        EXPECT_EQ(r.err.find("Windows error"), std::string::npos) << r.err;
    }
}

// Renders at --scale 2, and the stdout summary and the PNG header must both say 128 x 96.
TEST(command_line, render_writes_a_png_of_the_gauge_at_its_scale) {
    temp_file picture("fixture.png");
    EXPECT_PROGRAM("render " + in_quotes(fixture_path("fixture_panel")) + " --set 1=5 --scale 2 -o " +
                       in_quotes(picture.path),
                   0, out, ": 128 x 96");
    FILE* f = std::fopen(picture.path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[24] = {};
    std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A PNG file starts with the byte 0x89 followed by "PNG", so bytes 1 to 3 hold those letters.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
    // Width and height are big-endian 4-byte fields of the IHDR chunk, at bytes 16–19 and 20–23.
    // Comparing only the last byte of each works because 128 and 96 are below 256.
    EXPECT_EQ(head[19], 128) << "width";
    EXPECT_EQ(head[23], 96) << "height";
}

// inspect on fixture_panel must print the link version, the gauge name, the element records,
// calibration in the host's degrees, the tooltip and bitmaps, and the font substitution.
TEST(command_line, inspect_prints_every_record_with_the_host_degrees) {
    const program_result r = run_program("inspect " + in_quotes(fixture_path("fixture_panel")));
    EXPECT_EQ(r.status, 0u) << r.err;
    for (const char* want : {"module_version          0x0800 (LINK_VERSION)",
                             "id 0x0F PANELS -> this host's PANELS", "gauge_name              \"fixture_panel\"",
                             "#4     moving image", "x_range                 0 .. 100",
                             "travel                  30 x 0 pixels", "(48, 24)     40           90.00",
                             "switch_type             3 (select)", "tooltip \"Needle %1, icon %2\" shown as \"Needle 0.0, icon 0\"",
                             "0x401      10 x 4     8-bit  element #4, moving image window",
                             // The face asked for stands in for this one in the project's prefix.
                             "\"Times New Roman\", drawn with \"Liberation Serif\""})
        EXPECT_NE(r.out.find(want), std::string::npos) << "wanted: " << want << "\n" << r.out;
}

}  // namespace
