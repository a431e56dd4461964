// The rules decided from the module's file alone, as a tool reads it.
#pragma once

#include <string>

#include "findings.h"

namespace gauge_host {

void check_file_rules(const std::string& path, findings& f);

}  // namespace gauge_host
