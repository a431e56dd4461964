// `inspect`: the module's records as a gauge author reads them first, each
// problem found while reading them marked where it stands.
#pragma once

#include <iosfwd>

#include "interface/findings.h"
#include "module/host.h"

namespace gauge_host {

// The listing of a loaded module, with the findings of its file and its
// load (a collecting load, so that it goes on past errors) under the
// section, element, calibration entry or mouse record each names.
void print_inspection(module_host& host, const findings& found, std::ostream& out);

}  // namespace gauge_host
