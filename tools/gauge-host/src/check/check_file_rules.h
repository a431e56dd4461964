// The rules decided from the module's file alone, as a tool reads it.
#pragma once

#include <span>
#include <string>

#include "interface/findings.h"

namespace gauge_host {

// False when the file cannot be read as a 32-bit PE module at all; the
// loader then names why.
bool check_file_rules(const std::string& path, findings& f);

// The rules check_file_rules applies.
std::span<const char* const> file_rule_names();

}  // namespace gauge_host
