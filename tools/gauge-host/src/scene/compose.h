// A scene drawn as the simulator shows a panel window: the background
// stretched over the window, then each gauge scaled into its box in
// drawing order, keeping its own transparency; a gauge that could not be
// loaded is a hatched placeholder labelled with its line.
#pragma once

#include "canvas.h"
#include "scene.h"

namespace gauge_host {

// Copies the scene's tokens into every gauge's host, so that each gauge
// reads the values they share.
void share_tokens(scene& s);

// One frame of every gauge of the scene (tokens copied into each host
// first), drawn into a canvas of the scene's size at scale.
canvas compose_scene(scene& s, int scale);

// One frame of every gauge without drawing the window: what a script's
// frames need between pictures.
void run_scene_frame(scene& s);

// The gauge under a window point, the last drawn first, and the point in
// that gauge's own pixels (its box stretched over its native size).
// Placeholders are hit too: the caller tells them by their null host.
scene_hit hit_scene(const scene& s, PIXPOINT window_point);

}  // namespace gauge_host
