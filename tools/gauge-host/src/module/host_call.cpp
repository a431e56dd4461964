// Every call the host makes into a module's code goes through here, so
// that a routine built without FSAPI (__stdcall), or one that changes the
// registers its caller keeps, is named in every mode and not only by
// check: left alone it runs on a wrong stack, as it would in the
// simulator.
#include "guard/checked_call.h"
#include "module/host.h"

namespace gauge_host {

double module_host::call_module(const void* fn, std::initializer_list<std::uint32_t> args, bool returns_double) {
    const checked_result r = checked_call(fn, std::span<const std::uint32_t>(args.begin(), args.size()),
                                          returns_double);
    if (!r.popped_arguments)
        fault(call_context() + " does not remove its own arguments from the stack (not __stdcall)");
    if (!r.kept_registers) fault(call_context() + " does not keep EBX, ESI, EDI and EBP");
    return r.value;
}

std::uint32_t module_host::word(const void* p) { return std::uint32_t(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace gauge_host
