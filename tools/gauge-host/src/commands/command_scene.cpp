/*
 * Builds the scene a command shows from its operands and options, and drives a script over it.
 * window_of chooses between modules side by side and a PANEL.cfg window or whole screen, and
 * refuses options that only suit a panel when modules are named. When given a document slot, it
 * reads the panel into an editable panel_document and builds the scene from the cfg that document
 * holds. run_script_on loads the script before anything else, then makes, lights and reports the
 * scene. Where a document exists, it attaches a view of the shown window for the script's run and
 * detaches it afterwards.
 */
#include <ostream>

#include "commands/command.h"
#include "edit/scene_view.h"
#include "panel/panel_scene.h"
#include "scene/scene_runner.h"
#include "script/script.h"
#include "script/script_runner.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

bool names_panel_cfg(const std::string& arg) { return ends_with_ignoring_case(arg, ".cfg"); }

scene window_of(const command_options& o, bool private_copy, std::vector<std::string>& warnings,
                std::unique_ptr<panel_document>* document) {
    // Only the first operand decides the kind: `a.gau b.gau` is two modules, while `p.cfg x.gau`
    // and `a.gau p.cfg` both fail below, since a panel stands alone.
    if (o.positional.empty()) throw usage_error("MODULE.gau or PANEL.cfg missing");
    const bool panel = names_panel_cfg(o.positional[0]);
    for (const auto& a : o.positional)
        if (a != o.positional[0] && (panel || names_panel_cfg(a)))
            throw usage_error("a PANEL.cfg is shown alone; unexpected " + printable(a));
    if (!panel) {
        // The message names the first panel-only option present, checked in the order
        // --window/--vc, --screen, --gauges.
        if (o.window || o.screen || !o.gauge_dirs.empty())
            throw usage_error(std::string(o.window ? (o.vc ? "--vc" : "--window") : o.screen ? "--screen" : "--gauges") +
                              " is for a PANEL.cfg");
        return modules_scene(o.positional, private_copy);
    }
    const panel_load_options load{o.gauge_dirs, private_copy};
    // One window of the panel as read, or its whole screen.
    auto scene_of = [&](const panel_cfg& cfg) {
        return o.screen ? load_screen_scene(cfg, o.screen->x, o.screen->y, load, warnings)
                        : load_panel_scene(cfg, o.window.value_or(0), o.vc, load, warnings);
    };
    // Without a document slot the cfg is read just for this scene; with one, the document keeps
    // what it read and the scene is built from that.
    if (!document) return scene_of(read_panel_cfg(o.positional[0], warnings));
    *document = std::make_unique<panel_document>(o.positional[0], warnings);
    return scene_of((*document)->cfg());
}

void light_scene(const command_options& o, scene& s) {
    s.light.night = o.night;
    if (o.night_colour) s.light.night_colour = *o.night_colour;
}

void print_warnings(const std::vector<std::string>& warnings, std::ostream& err) {
    for (const auto& w : warnings) err << "gauge-host: warning: " << printable(w, 1000) << "\n";
}

int run_script_on(const command_options& o, const std::string& script_path,
                  const std::function<scene(std::vector<std::string>& warnings)>& make, std::ostream& out,
                  std::ostream& err, const std::unique_ptr<panel_document>* document) {
    // A typing error in the script costs nothing but its message.
    const loaded_script script = load_script(script_path);
    std::vector<std::string> warnings;
    scene s = make(warnings);
    light_scene(o, s);
    print_warnings(warnings, err);
    scene_runner runner(s);
    panel_document* edited = document ? document->get() : nullptr;
    std::optional<panel_scene_view> view;
    if (edited) {
        const panel_cfg& cfg = edited->cfg();
        // The view gets no window index for a --screen scene; otherwise it gets the chosen
        // window's position in cfg.windows, found by pointer difference from its start.
        view.emplace(runner.shown(), cfg,
                     o.screen ? std::nullopt
                              : std::optional<std::size_t>(cfg.find(o.window.value_or(0), o.vc) - cfg.windows.data()));
        edited->set_view(&*view);
    }
    run_script(runner, script.commands, script.name, out, edited);
    // The view lives in this function's frame, so the document must drop its pointer to it before
    // returning.
    if (edited) edited->set_view(nullptr);
    return 0;
}

}  // namespace gauge_host
