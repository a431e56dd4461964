// `run` scripts as the host reads them, and the live window's recording
// of a session as a script that `run` plays back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "program.h"
#include "script/script.h"
#include "script/session_record.h"
#include "support/errors.h"

using namespace gauge_host;

namespace {

// Token ids for the recorder tests; the expected script lines name them by number, so heading at 5
// comes out as "set 81 5".
constexpr ID32 heading = 81, bug = 107, apr = 112;

TEST(script, reads_every_command) {
    const auto commands = parse_script(
        "# a comment\n"
        "set 107 90\n"
        "set 0x6D=1500   # hex token, TOKEN=VALUE\n"
        "\n"
        "click 40 150\n"
        "hold 40 150 5 right\n"
        "frame 3\n"
        "render out.png 4\n"
        "hover 1 2\n"
        "token 107\n"
        "texts\n",
        "s");
    ASSERT_EQ(commands.size(), 9u);
    EXPECT_EQ(commands[0].kind, script_command::set);
    EXPECT_EQ(commands[0].token_id, 107u);
    // 0x6D is read as hex, which is 109, and the TOKEN=VALUE form splits at '=' to give the value
    // 1500.
    EXPECT_EQ(commands[1].token_id, 109u);
    EXPECT_EQ(commands[1].value, 1500.0);
    // line keeps the 1-based source line, which is 3 because the comment line counts; it is not
    // the command's index, which is 1.
    EXPECT_EQ(commands[1].line, 3);
    EXPECT_EQ(commands[2].kind, script_command::click);
    // A click that names no button is read as left.
    EXPECT_EQ(commands[2].button, mouse_button::left);
    EXPECT_EQ(commands[3].count, 5);
    EXPECT_EQ(commands[3].button, mouse_button::right);
    // commands[4] is "frame 3", so the frame count lands in the same count field that hold uses
    // for its N.
    EXPECT_EQ(commands[4].count, 3);
    EXPECT_EQ(commands[5].file, "out.png");
    EXPECT_EQ(commands[5].scale, 4);
    EXPECT_EQ(commands[6].point.y, 2);
    // commands[7], "token 107", is parsed but not checked here.
    EXPECT_EQ(commands[8].kind, script_command::texts);
}

// Every bad line at once, each on a line of its own, so that one run
// shows all there is to mend; past a limit they are counted.
TEST(script, every_bad_line_is_named_up_to_a_limit_then_counted) {
    // Returns the per-line messages of the host_errors the parser throws; a text the parser
    // accepts is a failure in itself and yields no lines.
    const auto bad_lines = [](const std::string& text) {
        try {
            parse_script(text, "s");
        } catch (const host_errors& e) {
            return e.lines;
        }
        ADD_FAILURE() << "accepted: " << text;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(bad_lines("jump\nframe\nset 107\n\nclick 1 2 thumb\n"),
              (std::vector<std::string>{
                  "s:1: unknown command 'jump' (set, click, hold, frame, render, hover, token, texts, light, window, move, place, undo or save): jump",
                  "s:3: set takes TOKEN VALUE: set 107",
                  "s:5: unknown button 'thumb' (left (default), middle or right): click 1 2 thumb"}));
    std::string many;
    for (int i = 0; i < 13; ++i) many += "frame x\n";
    const auto lines = bad_lines(many);
    ASSERT_EQ(lines.size(), max_bad_lines + 1);
    // rfind(prefix, 0) == 0 tests that the message starts with the prefix.
    EXPECT_EQ(lines[max_bad_lines - 1].rfind("s:10: ", 0), 0u) << lines[max_bad_lines - 1];
    EXPECT_EQ(lines.back(), "s: and 3 more bad lines");
}

// Each text holds one bad line. Only the start of the message is compared, because the full
// message goes on past what is listed, as the lists in the test above show.
TEST(script, a_bad_line_is_named_with_its_number) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"frame\njump 1 2\n", "s:2: unknown command 'jump'"},
        {"set 107\n", "s:1: set takes TOKEN VALUE"},
        {"set 0 5\n", "s:1: '0' is not a token"},
        {"set 107 ninety\n", "s:1: 'ninety' is not a number"},
        {"\n\nclick 1.5 2\n", "s:3: X and Y must be whole numbers"},
        {"click 1 2 thumb\n", "s:1: unknown button 'thumb'"},
        {"hold 1 2 0\n", "s:1: N must be a whole number from 1"},
        {"render\n", "s:1: render takes FILE [SCALE]"},
        {"render a.png 17\n", "s:1: SCALE must be a whole number from 1 to 16"},
        {"frame -1\n", "s:1: N must be a whole number from 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_script(c.text, "s");
            ADD_FAILURE() << "accepted";
        } catch (const host_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}

// ---- the recording ------------------------------------------------------------------

TEST(session_record, writes_a_script_that_run_accepts_with_sets_only_where_tokens_moved_otherwise) {
    temp_file file("session.txt");
    // The recorder writes the file at file.path, and the second argument is the replay command it
    // puts in the file's '#' header.
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    // The first sync gives the values the session starts from. Only heading gets a set line; bug's
    // 0 gets none.
    r.sync({{bug, 0}, {heading, 5}});
    r.frame();
    // Consecutive frame() calls are written as one "frame N" line, here "frame 2". The event()
    // calls after them write no line of their own.
    r.frame();
    r.click({75, 157}, mouse_button::left);
    r.event(65724);
    r.frame();
    // The aircraft answered 112 in the replay too: no set for it.
    r.sync({{apr, 1}, {heading, 5}});
    // The hold is written as "hold 42 155 3" and is followed by "frame 2", though no frame() call
    // comes between it and the right click.
    r.hold({42, 155}, 3, 5, mouse_button::left);
    r.event(65879);
    r.click({75, 157}, mouse_button::right);
    r.frame();  // the live panel's last frame answers 65879 (bug 1)
    // heading has moved to 7, which the replay would not reach by itself, so a set is written
    // before the closing "frame 1" and "texts".
    r.finish({{apr, 1}, {heading, 7}, {bug, 1}});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::vector<std::string> want = {"set 81 5", "frame 2", "click 75 157", "frame 1", "hold 42 155 3",
                                           "frame 2", "click 75 157 right", "frame 1", "set 81 7", "frame 1",
                                           "texts"};
    std::vector<std::string> got;
    std::istringstream lines(text);
    // Lines starting with '#' are the recording's header; only the commands are compared.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] != '#') got.push_back(l);
    EXPECT_EQ(got, want) << text;
    EXPECT_NO_THROW(parse_script(text, "session.txt"));
}

// A window that ends by a failure still leaves every step up to it, and a
// new session takes the old recording's place only once it has a step.
TEST(session_record, keeps_the_last_recording_until_replaced_and_saves_every_step) {
    temp_file file("kept.txt");
    const auto text = [&] {
        std::ifstream in(file.path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    };
    { std::ofstream(file.path, std::ios::binary) << "the last session\n"; }
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    r.sync({{heading, 5}});
    // A sync alone is not a step, so the old file is still there.
    EXPECT_EQ(text(), "the last session\n");
    r.click({75, 157}, mouse_button::left);
    const std::string after_click = text();
    // After each step the whole file is rewritten and ends in "texts", so a session cut short
    // still replays.
    EXPECT_NE(after_click.find("set 81 5\nclick 75 157\ntexts\n"), std::string::npos) << after_click;
    EXPECT_NO_THROW(parse_script(after_click, "kept.txt"));
    r.hold({42, 155}, 3, 5, mouse_button::left);
    // "texts" moves to stay last once the hold is added.
    EXPECT_NE(text().find("hold 42 155 3\ntexts\n"), std::string::npos) << text();
}

TEST(session_record, writes_each_value_as_the_shortest_text_that_replays_it_exactly) {
    temp_file file("values.txt");
    session_recorder r(file.path, "gauge-host run Aquilo.gau THIS-FILE", true);
    // 0.1 + 0.2 is not exactly 0.3 in binary floating point, so 17 significant digits are needed
    // to read back the same double, while 204.032 needs only its own digits.
    r.sync({{heading, 204.032}, {bug, 0.1 + 0.2}});
    r.finish({{heading, 204.032}, {bug, 0.1 + 0.2}});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("set 81 204.032\n"), std::string::npos) << text;
    EXPECT_NE(text.find("set 107 0.30000000000000004\n"), std::string::npos) << text;
}

// Windows of a screen opened and closed are written by title where the
// title reads back, else by number, and a script takes both.
TEST(session_record, writes_windows_opened_and_closed_by_a_name_the_script_reads_back) {
    temp_file file("windows.txt");
    session_recorder r(file.path, "gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024", true);
    r.frame();
    // A plain title is written quoted, by name.
    r.window("Radio stack", 1, true);
    // A title containing a double quote is written by its number instead, as "window 2 open".
    r.window("Say \"ah\"", 2, true);
    // A title made only of digits would read back as a window number, so it too is written by
    // number.
    r.window("2024", 3, false);
    r.finish({});
    std::ifstream in(file.path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // The header echoes the replay command line after "#   ".
    EXPECT_NE(text.find("#   gauge-host panel run panel.cfg THIS-FILE --screen 1280x1024\n"), std::string::npos) << text;
    EXPECT_NE(text.find("frame 1\nwindow \"Radio stack\" open\nwindow 2 open\nwindow 3 close\n"), std::string::npos)
        << text;
    std::vector<script_command> commands;
    ASSERT_NO_THROW(commands = parse_script(text, "windows.txt"));
    std::vector<std::string> windows;
    for (const auto& c : commands)
        if (c.kind == script_command::window) windows.push_back(c.name + (c.open ? "+" : "-"));
    EXPECT_EQ(windows, (std::vector<std::string>{"Radio stack+", "2+", "3-"}));
}

}  // namespace
