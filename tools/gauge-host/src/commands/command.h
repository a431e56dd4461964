// What every command of the command line is: its name, its usage and
// help, the options it takes from the one option table, and the function
// that runs it. The main help, --help of each command and the release's
// usage text are all written from these rows.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/panel_document.h"
#include "gauges.h"
#include "scene/flight_model.h"
#include "scene/scene.h"

namespace gauge_host {

// The screen a panel is shown on where --screen does not say: the size
// the layout rules are most often checked at.
inline constexpr PIXPOINT default_screen{1280, 1024};

// Every option any command takes, as parsed.
struct command_options {
    std::vector<std::string> positional;
    std::vector<std::pair<ID32, double>> sets;
    int scale = 1;
    std::optional<std::string> output;
    std::optional<int> window;
    bool vc = false;
    std::optional<PIXPOINT> screen;  // --screen WxH: the whole panel on a screen that size
    std::vector<std::string> gauge_dirs;
    double rate = 18;
    bool aircraft = true;
    flight_settings model;
    std::optional<std::string> record, trace;
    bool json = false;
    bool child_report = false;          // check's own child process
    std::optional<int> jobs;            // check's module processes at once
    bool night = false;                 // --light night
    std::optional<RGB32> night_colour;  // --night R,G,B
    std::optional<long> callback_timeout_ms;  // --callback-timeout, for every command
};

struct command {
    const char* name;
    const char* usage;    // after "usage: gauge-host ": its name and operands; the
                          // options follow from the option table
    const char* summary;  // one line for the main help
    std::string (*help)();  // what it does, before the options
    std::vector<const char*> options;  // from the option table
    int (*run)(const command_options&, std::ostream& out, std::ostream& err);
    // A command made of subcommands (panel) has these instead of help
    // and run.
    std::vector<const command*> subcommands = {};
};

// Parses args after the command's name: its own options and those for
// every command. Throws usage_error.
command_options parse_command_options(const command& c, const std::vector<std::string>& args);
// The options for every command that lead args (before a command's name);
// returns how many words they took. Throws usage_error.
std::size_t parse_global_options(const std::vector<std::string>& args, command_options& o);
// Puts into effect what the options for every command ask.
void apply_global_options(const command_options& o);
// The usage line: the command, its operands and its options as the
// option table shows them, on one line.
std::string command_usage(const command& c);
// text broken between its options to fit a terminal's 79 columns: it
// starts at first_column, and lines after the first are indented.
std::string wrapped(const std::string& text, std::size_t first_column, std::size_t indent);
// The whole help of a command: usage, what it does, its options.
std::string command_help(const command& c, const char* prefix = "gauge-host ");
// The help lines of the options for every command.
std::string global_options_help();

// The window a command line names: modules side by side, or one window of
// a PANEL.cfg (--window/--vc, --gauges). Panel warnings go to warnings.
// document: where given and the command names a PANEL.cfg, the file is
// read into it, to be edited, and the window made from what it read.
scene window_of(const command_options& o, bool private_copy, std::vector<std::string>& warnings,
                std::unique_ptr<panel_document>* document = nullptr);
bool names_panel_cfg(const std::string& arg);
// The light the command line asks for, on a scene made.
void light_scene(const command_options& o, scene& s);
// The warnings of a panel file, one line each.
void print_warnings(const std::vector<std::string>& warnings, std::ostream& err);
// What `run` and `panel run` do: the script read and checked whole before
// any module is loaded, then the window make() gives (its warnings told),
// lit as the command line asks, driven by the script through the one
// runner. document: where make() read the panel into one, the script's
// moves and places change it, and the window shows them.
int run_script_on(const command_options& o, const std::string& script,
                  const std::function<scene(std::vector<std::string>& warnings)>& make, std::ostream& out,
                  std::ostream& err, const std::unique_ptr<panel_document>* document = nullptr);

// The commands, one file each.
extern const command render_command, run_command, inspect_command, check_command, panel_command, show_command,
    tokens_command;
// panel's own subcommands.
extern const command panel_list_command, panel_render_command, panel_run_command;

// Runs one command on args after its name, usage errors told with its
// name after prefix ("gauge-host ", "gauge-host panel ").
int dispatch_command(const command& c, const std::string& prefix, const std::vector<std::string>& args,
                std::ostream& out, std::ostream& err);
// Runs a command with its own subcommands (panel): args after its name.
int run_subcommand(const command& parent, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace gauge_host
