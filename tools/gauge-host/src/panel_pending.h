// Stands in for the panel.cfg support until it joins this branch: the
// same declarations, so that `show` is written against them.
#pragma once

#include <string>
#include <vector>

#include "scene.h"

namespace gauge_host {

struct panel_load_options {
    std::vector<std::string> gauge_dirs;
};

scene load_panel_scene(const std::string& panel_cfg, int window, bool vc, const panel_load_options& options,
                       std::vector<std::string>& warnings);

}  // namespace gauge_host
