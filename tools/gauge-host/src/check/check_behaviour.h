// The rules decided by calling the module: its lifecycle callback, every
// value callback over a sweep of values, every mouse function for every
// mouse flag, each call watched.
#pragma once

#include "interface/findings.h"
#include "module/host.h"

namespace gauge_host {

// host was loaded collecting findings and has not started; after this it
// is left for unload() to free without further calls.
void check_behaviour(module_host& host, findings& f, unsigned long timeout_ms);

}  // namespace gauge_host
