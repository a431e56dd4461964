// One call into a module, watched: whether it returned, in time, with the
// stack and the callee-saved registers as the calling convention wants.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

namespace gauge_host {

struct probe_report {
    bool returned = false;        // false when it crashed or hung
    bool crashed = false;
    DWORD exception_code = 0;     // when crashed
    bool hung = false;            // did not return within the timeout
    bool popped_arguments = true; // the callee removed exactly its own arguments (stdcall)
    bool kept_registers = true;   // EBX, ESI, EDI, EBP as they were
    double result = 0;            // st(0) for a function returning a double
};

probe_report probe_call(const void* fn, std::span<const std::uint32_t> arguments, bool returns_double,
                        DWORD timeout_ms);

}  // namespace gauge_host
