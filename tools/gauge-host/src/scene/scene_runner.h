// The one frame loop: a scene running as the simulator runs a panel
// window. Every command drives a scene through this: `run` and `panel
// run` scripts, `render` and `panel render`, and the live window.
//
// Each loaded module is updated exactly once per frame, however many
// gauge lines place it, and what it raises is taken in and answered once.
// Its picture is kept and drawn again only where an element shows
// something new, at the scale the compositor asks for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "draw/canvas.h"
#include "module/host.h"
#include "scene/compose.h"
#include "scene/flight_model.h"
#include "scene/scene.h"

namespace gauge_host {

struct runner_options {
    // Between frames the aircraft answers the events raised since the
    // last one; false: nothing answers.
    bool aircraft = true;
    // The flight model moves the tokens by the time a frame says passed;
    // none: nothing flies.
    std::optional<flight_settings> model;
};

// An event as the scene saw it: the gauge line through which the module
// raised it (its first line for an update's), once.
struct scene_event {
    raised_event event;
    int gauge = -1;
};

class scene_runner {
public:
    scene_runner(scene& s, runner_options options = {});

    scene& shown() { return scene_; }
    const scene& shown() const { return scene_; }
    bool names_gauges() const { return scene_.gauges.size() > 1; }

    double token(ID32 t) const;
    void set_token(ID32 t, double value) { scene_.tokens[t] = value; }

    // One panel frame, seconds after the last: the aircraft answers what
    // was raised since the last frame, the flight model moves, every
    // loaded module updates once. True when some module's picture has
    // something new to draw.
    bool frame(double seconds = 0);
    long frames() const { return frames_; }

    // The events raised since the last call, in order.
    std::vector<scene_event> take_events();

    // The mouse on a gauge line, at a gauge pixel (see locate()); the
    // module reads the scene's tokens first. Placeholders: no area.
    module_host::mouse_result press(int gauge, PIXPOINT point, mouse_button b);
    module_host::mouse_result repeat(int gauge, PIXPOINT point, mouse_button b);
    module_host::mouse_result release(int gauge, PIXPOINT point, mouse_button b);
    module_host::hover_result hover(int gauge, PIXPOINT point);

    // Pictures, by gauge line: the module's picture at scale, drawn as of
    // its last update. Null for a placeholder.
    const canvas* picture(int gauge, int scale);
    picture_source pictures() {
        return [this](int gauge, int scale) { return picture(gauge, scale); };
    }
    // Changes whenever the line's picture has something new to draw.
    unsigned long picture_version(int gauge) const;
    // Where, in the picture's pixels, the last change lies; the whole
    // picture where it was drawn afresh.
    std::vector<PIXBOX> changed_areas(int gauge) const;

    // A frame, then the whole window at factor output pixels per window
    // pixel: what `render`, `panel render` and a script's render line
    // write.
    canvas render(double factor);

    // Some line's module was loaded anew (a live reload) or lost.
    void modules_replaced();

private:
    struct module_state {
        module_host* host = nullptr;
        int first_gauge = -1;
        struct print {
            std::uint64_t x = 0, y = 0;
            FLAGS32 flags = 0;
            std::string text;
            bool operator==(const print&) const = default;
        };
        std::vector<print> shown;  // each element as last drawn
        bool dirty = true;         // the picture must be drawn whole
        unsigned long version = 0;
        canvas picture;
        std::optional<std::vector<PIXBOX>> changed;  // none: all of it
    };
    void index_modules();
    module_state* module_of(int gauge);
    const module_state* module_of(int gauge) const;
    void share_tokens(module_host& h) { h.tokens() = scene_.tokens; }
    // The module drawn in the scene's light.
    void light(module_state& m);
    module_host::mouse_result mouse(int gauge, PIXPOINT point, mouse_button b,
                                    module_host::mouse_result (module_host::*action)(PIXPOINT, mouse_button));
    // Takes in what a module raised, through gauge.
    void collect(module_state& m, int gauge);

    scene& scene_;
    runner_options options_;
    std::vector<module_state> modules_;
    std::vector<int> module_index_;  // per gauge line, -1 for a placeholder
    std::vector<raised_event> unanswered_;
    std::vector<scene_event> untold_;
    long frames_ = 0;
    unsigned long versions_ = 0;
};

// One frame of every gauge of the scene and its picture at scale: for a
// scene that is drawn once.
canvas compose_scene(scene& s, int scale);

}  // namespace gauge_host
