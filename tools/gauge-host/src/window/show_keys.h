// The live window's keys: one table drives both what a key does and the
// help text that lists it.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace gauge_host {

enum class show_action { overlay, screenshot, pause, step, light, close };

struct show_key {
    unsigned virtual_key;  // VK_* or an upper-case letter
    const char* name;      // as the help shows it
    show_action action;
    const char* help;
};

std::span<const show_key> show_keys();
const show_key* show_key_for(unsigned virtual_key);
std::vector<std::string> show_keys_help();

}  // namespace gauge_host
