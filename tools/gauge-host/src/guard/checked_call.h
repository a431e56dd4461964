// A call into a module with its calling convention watched: whether the
// callee removed exactly its own arguments (__stdcall) and left EBX, ESI,
// EDI and EBP as it found them. A callee that breaks either still returns
// here safely, as the stack and registers are put back from the frame.
// Every mode uses it (the host on its own thread, check's probe on one of
// its own), so a module built with the wrong convention is named wherever
// it runs, not only under check.
#pragma once

#include <cstdint>
#include <span>

namespace gauge_host {

// What the thunk reads and writes; the offsets are the thunk's.
struct checked_frame {
    const void* fn;
    const std::uint32_t* args;
    std::uint32_t count;
    std::uint32_t returns_double;
    std::uint32_t esp_before;  // just before the call, the arguments pushed
    std::uint32_t esp_after;   // just after it
    std::uint32_t ebx, esi, edi, ebp;  // as the callee left them
    std::uint32_t own_esp;     // the thunk's own stack, put back after the call
    std::uint32_t eax;         // a 32-bit result
    double st0;                // a double result
};

struct checked_result {
    double value = 0;              // st(0) for a function returning a double, else EAX
    bool popped_arguments = true;  // the callee removed exactly its own arguments
    bool kept_registers = true;    // EBX, ESI, EDI, EBP as they were
};

// Calls fn, an FSAPI (__stdcall) function taking the given 32-bit argument
// words, on this thread; returns_double: it returns a double in st(0)
// (value callbacks), else a 32-bit value in EAX. One call at a time, as
// every call into a module is.
checked_result checked_call(const void* fn, std::span<const std::uint32_t> arguments, bool returns_double);

// What a frame the thunk has run says.
checked_result checked_outcome(const checked_frame& frame);

}  // namespace gauge_host

// The thunk itself, cdecl, for a caller that wraps the call further (the
// probe puts an exception handler of its own around it).
extern "C" void gauge_host_checked_thunk(gauge_host::checked_frame* frame);
