/*
 * One file-scope pointer names the host that answers key events; bind returns the previous one for
 * unbind to restore, and with none bound the event returns 0.
 */
#include "host_binding.h"

#include "host.h"

namespace gauge_host {

namespace {
module_host* active_host = nullptr;
}  // namespace

ERR FSAPI host_trigger_key_event(ID32 id, UINT32 value) {
    return active_host ? active_host->trigger_key_event(id, value) : 0;
}

module_host* bind_active_host(module_host* host) {
    module_host* previous = active_host;
    active_host = host;
    return previous;
}

void unbind_active_host(module_host* host, module_host* previous) {
    // A host unbinding out of turn leaves the newer binding in place.
    if (active_host == host) active_host = previous;
}

}  // namespace gauge_host
