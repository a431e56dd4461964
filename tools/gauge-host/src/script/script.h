// `run` scripts: one command a line, checked whole before anything runs,
// so that a typing error costs nothing but its message.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "module/host.h"
#include "support/numbers.h"

namespace gauge_host {

struct script_command {
    enum kind_t { set, click, hold, frame, render, hover, token, texts, light, window, move, place, undo, save } kind;
    int line = 0;
    ID32 token_id = 0;
    double value = 0;
    PIXPOINT point{0, 0};
    mouse_button button = mouse_button::left;
    long count = 1;  // repeats, frames
    int scale = 1;
    std::string file;
    bool night = false;
    bool open = false;           // window: open (true) or close
    std::string name;            // move: the gauge line's KEY; place and window: the WINDOW
    bool sized = false;          // move and place: W and H given
    int width = 0, height = 0;   // move: W and H, in the window's space
    double screen[4] = {};       // place: X, Y, W, H as fractions of the screen

    // Whether the line changes a panel.cfg, which only a panel's script can.
    bool edits() const { return kind == move || kind == place || kind == undo || kind == save; }
};

// Limits on a script, each refused with its own message.
inline constexpr std::size_t max_script_bytes = 1 << 20;
inline constexpr int max_script_lines = 100000;
inline constexpr std::size_t max_script_line = 1000;
// Bad lines told one by one; the rest are counted.
inline constexpr std::size_t max_bad_lines = 10;

// Throws host_errors "SCRIPT:LINE: ..." naming every bad line, up to
// max_bad_lines and then how many more. A UTF-8 byte-order mark before the
// first line is skipped.
std::vector<script_command> parse_script(const std::string& text, const std::string& name);

// A script named on the command line ("-": standard input), read whole
// and checked whole; throws host_error naming it.
struct loaded_script {
    std::string name;  // as messages name it
    std::vector<script_command> commands;
};
loaded_script load_script(const std::string& path);

// A button as scripts name it: left, middle or right.
const char* button_name(mouse_button b);

// The commands and their arguments, for --help.
std::string script_help();


}  // namespace gauge_host
