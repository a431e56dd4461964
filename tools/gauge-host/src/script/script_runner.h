// The one runner of `run` scripts, for a window of modules and a panel
// window alike. Points are window pixels; a click or hold goes to the
// gauge drawn last under the point, at the gauge pixel it maps to;
// tokens belong to the window and every gauge reads them. Where the
// window holds one gauge the lines read as the gauge's own; where it
// holds several, each names its gauge.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "edit/panel_document.h"
#include "scene/scene_runner.h"
#include "script/script.h"

namespace gauge_host {

// Runs the commands, printing what happens to out, each line led by its
// script line number. One frame runs before the first command, so the
// panel is up. move, place, undo and save change document, which shows
// its changes in the runner's scene through its view; without one, a
// script holding them is refused before anything runs.
void run_script(scene_runner& runner, const std::vector<script_command>& commands, const std::string& name,
                std::ostream& out, panel_document* document = nullptr);

}  // namespace gauge_host
