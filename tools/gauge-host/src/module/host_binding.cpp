/*
 * Holds the one PANELS table every host binds, the host its trigger_key_event reaches at this
 * moment, and a count of hosts per loaded module. calling_into puts a host in place for one call
 * and puts the previous one back when it ends, so nested calls unwind in order.
 */
#include "module/host_binding.h"

#include <map>

#include "module/host.h"

namespace gauge_host {

namespace {

module_host* active_host = nullptr;
std::map<HMODULE, int> module_users;

ERR FSAPI host_trigger_key_event(ID32 id, UINT32 value) {
    return active_host ? active_host->trigger_key_event(id, value) : 0;
}

}  // namespace

PANELS& host_panels() {
    static PANELS table{host_panels_version, host_trigger_key_event};
    return table;
}

calling_into::calling_into(module_host* host) : saved_(active_host) { active_host = host; }
calling_into::~calling_into() { active_host = saved_; }

int add_module_user(HMODULE module) { return ++module_users[module]; }

// Returns 0 both for a module never counted and when the last user leaves. The entry is then
// erased, so a later add_module_user starts again at 1.
int remove_module_user(HMODULE module) {
    const auto it = module_users.find(module);
    if (it == module_users.end()) return 0;
    if (--it->second > 0) return it->second;
    module_users.erase(it);
    return 0;
}

}  // namespace gauge_host
