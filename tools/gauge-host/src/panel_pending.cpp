/*
 * Every call to load_panel_scene throws a host_error that names the panel file, so no scene is
 * ever built or returned.
 */
#include "panel_pending.h"

#include "errors.h"

namespace gauge_host {

scene load_panel_scene(const std::string& panel_cfg, int, bool, const panel_load_options&,
                       std::vector<std::string>&) {
    throw host_error(panel_cfg + ": panel windows need the panel support, which this build lacks");
}

}  // namespace gauge_host
