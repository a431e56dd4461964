// One call into a module, watched closely: whether it comes back at all,
// in time, having removed its own arguments and left the registers its
// caller keeps as they were. For the check command's behaviour rules; the
// process goes on whatever the call does.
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

// Calls fn, an FSAPI (__stdcall) function taking the given 32-bit
// argument words, on a probe thread of its own; returns_double: the
// function returns a double in st(0) (value callbacks), else a 32-bit
// value in EAX (mouse functions, the lifecycle callback's void).
//
// A crash is an exception that escapes fn (what fn handles itself is its
// own business), abort() included (abort_exception_code): the probe thread
// is abandoned at that point. A hung call's thread is terminated; whatever
// it held stays held, so a module that hung is best not called again.
// One probe at a time; the calling thread's call context stays as its
// caller set it, for the call probed.
probe_report probe_call(const void* fn, std::span<const std::uint32_t> arguments,
                        bool returns_double, DWORD timeout_ms);

}  // namespace gauge_host
