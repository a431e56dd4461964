// `gauge-host show` before any window opens: its help, and what it
// refuses.
#include <gtest/gtest.h>

#include "program.h"

namespace {

// ---- the command line ------------------------------------------------------------------

TEST(show_command_line, explains_itself_and_refuses_what_it_cannot_show_before_opening_a_window) {
    // The path is quoted so it stays one argument in the command line string even if it holds
    // spaces.
    const std::string aquilo = "\"" + dist_path("Aquilo.gau") + "\"";
    // Each case is its arguments, the exit status expected and whether the text is sought in
    // stderr or stdout. Status 0 is help, 2 is misuse of the command line, and 1 is a failure
    // while carrying out a valid command.
    const struct {
        const char* name;
        std::string args;
        DWORD status;
        bool on_err;
        std::string text;
    } cases[] = {
        {"help names the repeat rate", "show --help", 0, false, "again after 250 ms, then every 55 ms"},
        {"help lists the keys", "show --help", 0, false, "O    outline every mouse area"},
        {"help lists the flight model", "show --help", 0, false, "setting fuel-flow"},
        {"the main help lists show", "--help", 0, false, "show MODULE"},
        {"nothing to show", "show", 2, true, "MODULE.gau or PANEL.cfg missing"},
        {"a bad --set", "show " + aquilo + " --set 107", 2, true, "--set 107: expected TOKEN=VALUE"},
        {"an unknown model setting", "show " + aquilo + " --model wind=3", 2, true, "NAME one of fuel-flow, turn-rate"},
        {"--record of two modules", "show " + aquilo + " " + aquilo + " --record s.txt", 2, true,
         "--record writes a script that drives one module or one panel"},
        {"help lists the window keys", "show --help", 0, false, "Shift+1 to Shift+9\n       on the whole screen"},
        {"--screen on modules", "show " + aquilo + " --screen 800x600", 2, true, "--screen is for a PANEL.cfg"},
        {"a module that is not there", "show no_such.gau", 1, true, "no_such.gau: no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const program_result r = run_program(c.args);
        // Both streams are printed on a wrong status, since either may hold the reason.
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string& s = c.on_err ? r.err : r.out;
        EXPECT_NE(s.find(c.text), std::string::npos) << "wanted \"" << c.text << "\" in: " << s;
    }
}

// Without an X server the message says that is what is missing.
TEST(show_command_line, without_a_display_says_so) {
    // DISPLAY is saved so it can be put back after the run.
    char display[256] = {};
    const bool had = GetEnvironmentVariableA("DISPLAY", display, sizeof display) != 0;
    // Passing nullptr deletes the variable, so the run sees DISPLAY as unset.
    SetEnvironmentVariableA("DISPLAY", nullptr);
    const program_result r = run_program("show \"" + dist_path("Aquilo.gau") + "\"");
    // It is restored at once, before any check, and only if it was set, so later tests see the
    // environment as it was.
    if (had) SetEnvironmentVariableA("DISPLAY", display);
    // The arguments are valid, so the failure to open a window is status 1, not 2.
    EXPECT_EQ(r.status, 1u) << r.err;
    EXPECT_NE(r.err.find("cannot open a window: no X display: DISPLAY is not set"), std::string::npos) << r.err;
}

}  // namespace
