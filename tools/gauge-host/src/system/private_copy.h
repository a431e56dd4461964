// A module file copied into a folder of its own before it is loaded: the
// loaded module then holds the copy, and the original can be rebuilt
// while a window shows it.
#pragma once

#include <string>

namespace gauge_host {

// Copies path into a fresh folder under the temporary folder, keeping its
// file name (a module knows itself by it), and returns the copy's path.
// Throws host_error naming path when the copy cannot be made.
std::string make_private_copy(const std::string& path);

// Deletes the copy and its folder; quietly, as it runs on unload.
void remove_private_copy(const std::string& copy);

}  // namespace gauge_host
