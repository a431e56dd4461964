// `panel run`: the run script language over a whole window. Points are
// window pixels; each click or hold goes to the gauge under the point, at
// the gauge pixel it maps to; tokens belong to the window and every gauge
// reads them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "scene.h"
#include "script.h"

namespace gauge_host {

// Runs the commands on the scene, printing what happens to out. One frame
// of every gauge runs before the first command.
void run_panel_script(scene& s, const std::vector<script_command>& commands, const std::string& name,
                      std::ostream& out);

// The script commands' help, with points in window pixels.
std::string panel_script_help();

}  // namespace gauge_host
