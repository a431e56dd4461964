// The host's PANELS table reaches the host being driven: trigger_key_event
// carries no context, so the host loaded last answers, and calls into
// modules come from one thread.
#pragma once

#include "gauges.h"

namespace gauge_host {

class module_host;

ERR FSAPI host_trigger_key_event(ID32 id, UINT32 value);
// Makes host the one that answers; returns the one before it.
module_host* bind_active_host(module_host* host);
// Hands back to previous if host is the one answering.
void unbind_active_host(module_host* host, module_host* previous);

}  // namespace gauge_host
