// The host's PANELS table and who answers it. trigger_key_event carries no
// context: it reaches the host whose module is being called, and calls
// into modules come from one thread. One table serves every host, so a
// module's ImportTable keeps pointing at a live table whichever host of
// its gauges goes first.
#pragma once

#include <windows.h>

#include "gauges.h"

namespace gauge_host {

class module_host;

PANELS& host_panels();

// For the length of a call into a module, makes host the one that
// trigger_key_event reaches; several modules may be loaded at once (a
// panel).
class calling_into {
public:
    explicit calling_into(module_host* host);
    ~calling_into();
    calling_into(const calling_into&) = delete;
    calling_into& operator=(const calling_into&) = delete;

private:
    module_host* saved_;
};

// How many hosts drive gauges of a loaded module: module_init runs for the
// first, module_deinit after the last, as a panel loads a module once
// however many of its gauges it shows. Each returns the count after it.
int add_module_user(HMODULE module);
int remove_module_user(HMODULE module);

}  // namespace gauge_host
