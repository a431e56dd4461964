#include "guard/call_probe.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "guard/call_guard.h"
#include "guard/checked_call.h"
#include "support/errors.h"

namespace {

// The checked call's frame, and what the probe keeps beside it; the
// offsets are the thunk's.
struct probe_frame {
    gauge_host::checked_frame call;
    std::uint32_t resume_esp;  // the thunk's own stack, for the way back after a crash
    std::uint32_t returned;
    std::uint32_t crashed;
    std::uint32_t exception_code;
};
static_assert(offsetof(probe_frame, call) == 0 && offsetof(probe_frame, resume_esp) == 56 &&
              offsetof(probe_frame, returned) == 60);

}  // namespace

extern "C" {
// The probe running now; the thunk finds its frame here after the call,
// when no register can be trusted.
probe_frame* gauge_host_probe_current = nullptr;
void gauge_host_probe_thunk(probe_frame* frame);
EXCEPTION_DISPOSITION __cdecl gauge_host_probe_escape(EXCEPTION_RECORD* record, void*, CONTEXT*, void*);
}

// gauge_host_probe_thunk(frame), cdecl: keeps its caller's registers,
// puts an exception handler frame of its own under the checked call and
// makes it. The crash handler comes back in at ..._resume with ESP at the
// handler frame.
asm(
    "    .text\n"
    "    .globl _gauge_host_probe_thunk\n"
    "_gauge_host_probe_thunk:\n"
    "    pushl %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 20(%esp), %eax\n"
    "    movl %eax, _gauge_host_probe_current\n"
    "    pushl $_gauge_host_probe_escape\n"
    "    pushl %fs:0\n"
    "    movl %esp, %fs:0\n"
    "    movl %esp, 56(%eax)\n"
    "    pushl %eax\n"
    "    call _gauge_host_checked_thunk\n"
    "    movl _gauge_host_probe_current, %ecx\n"
    "    movl $1, 60(%ecx)\n"
    "    movl 56(%ecx), %esp\n"
    "    .globl _gauge_host_probe_resume\n"
    "_gauge_host_probe_resume:\n"
    "    popl %fs:0\n"
    "    addl $4, %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

// Reached only by an exception that the callee did not handle itself.
// Jumps straight back into the thunk, leaving the callee's frames (and the
// dispatcher's) behind: the probe thread ends right after, and an
// exception that cannot be continued is left just the same.
EXCEPTION_DISPOSITION __cdecl gauge_host_probe_escape(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
    constexpr DWORD unwinding = 0x2 | 0x4;  // EXCEPTION_UNWINDING, EXCEPTION_EXIT_UNWIND
    if (record->ExceptionFlags & unwinding) return ExceptionContinueSearch;
    probe_frame* f = gauge_host_probe_current;
    f->crashed = 1;
    f->exception_code = record->ExceptionCode;
    asm volatile("movl %0, %%esp\n\tjmp _gauge_host_probe_resume" : : "r"(f->resume_esp) : "memory");
    __builtin_unreachable();
}

namespace gauge_host {

namespace {

struct probe_state {
    probe_frame frame{};
    std::vector<std::uint32_t> args;
};

DWORD WINAPI probe_thread(void* p) {
    // Room for the exception dispatch after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    gauge_host_probe_thunk(&static_cast<probe_state*>(p)->frame);
    return 0;
}

}  // namespace

probe_report probe_call(const void* fn, std::span<const std::uint32_t> arguments, bool returns_double,
                        DWORD timeout_ms) {
    probe_scope scope;
    turn_abort_into_exception();
    // Owned here unless the thread has to be abandoned: a terminated
    // thread is not known to be gone, so its frame stays.
    auto state = std::make_unique<probe_state>();
    state->args.assign(arguments.begin(), arguments.end());
    probe_frame& f = state->frame;
    f.call.fn = fn;
    f.call.args = state->args.data();
    f.call.count = std::uint32_t(state->args.size());
    f.call.returns_double = returns_double;

    HANDLE thread = CreateThread(nullptr, 1 << 20, probe_thread, state.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (!thread) throw host_error("cannot start a thread to call the module on");
    probe_report report;
    if (WaitForSingleObject(thread, timeout_ms) != WAIT_OBJECT_0) {
        TerminateThread(thread, 1);
        WaitForSingleObject(thread, 1000);
        CloseHandle(thread);
        state.release();
        report.hung = true;
        return report;
    }
    CloseHandle(thread);
    if (f.crashed) {
        report.crashed = true;
        report.exception_code = f.exception_code;
        return report;
    }
    report.returned = f.returned != 0;
    const checked_result outcome = checked_outcome(f.call);
    report.popped_arguments = outcome.popped_arguments;
    report.kept_registers = outcome.kept_registers;
    if (returns_double) report.result = outcome.value;
    return report;
}

}  // namespace gauge_host
