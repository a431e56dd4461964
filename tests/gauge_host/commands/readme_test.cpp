// The README's usage lines and tables say what the program's help says:
// both are written from the same tables (the option table, the script's
// commands, the live window's keys), and this holds the README to them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/command.h"
#include "script/script.h"
#include "window/show_keys.h"

using namespace gauge_host;

namespace {

std::string readme() {
    std::ifstream in(std::string(GAUGE_HOST_SOURCE_DIR) + "/../../README.md", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs of spaces and line ends as one space: Markdown's own reading.
std::string one_line(const std::string& s) {
    std::string out;
    for (char c : s) {
        const bool blank = c == ' ' || c == '\n';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

TEST(readme, gives_each_commands_usage_as_its_help_does) {
    const std::string text = one_line(readme());
    ASSERT_GT(text.size(), 1000u) << "README.md cannot be read";
    for (const command* c : {&render_command, &run_command, &inspect_command, &check_command, &show_command,
                             &tokens_command, &panel_list_command, &panel_render_command, &panel_run_command}) {
        const std::string usage = "`" + command_usage(*c) + "`";
        EXPECT_NE(text.find(usage), std::string::npos) << "the README does not give " << usage;
    }
}

TEST(readme, lists_the_script_commands_as_run_help_does) {
    const std::string text = readme();
    std::istringstream help(script_help());
    int lines = 0;
    for (std::string line; std::getline(help, line) && line.rfind("  BUTTON", 0) != 0; ++lines)
        EXPECT_NE(text.find("\n    " + line + "\n"), std::string::npos) << "the README lacks the line\n" << line;
    EXPECT_GT(lines, 8) << script_help();
}

TEST(readme, has_a_row_for_each_key_of_the_live_window_as_show_help_does) {
    const std::string text = readme();
    for (const show_key& k : show_keys()) {
        if (!k.help) continue;  // told in the row before
        std::string help = k.help;
        for (char& c : help)
            if (c == '\n') c = ' ';
        const std::string row = "\n| " + std::string(k.name) + " | " + help + " |\n";
        EXPECT_NE(text.find(row), std::string::npos) << "no README row" << row;
    }
}

}  // namespace
