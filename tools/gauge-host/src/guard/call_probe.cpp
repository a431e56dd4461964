#include "guard/call_probe.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "guard/call_guard.h"
#include "support/errors.h"

namespace {

// What the thunk below reads and writes; the offsets are the thunk's.
struct probe_frame {
    const void* fn;
    const std::uint32_t* args;
    std::uint32_t count;
    std::uint32_t returns_double;
    std::uint32_t esp_before;  // just before the call, the arguments pushed
    std::uint32_t esp_after;   // just after it
    std::uint32_t ebx, esi, edi, ebp;  // as the callee left them
    std::uint32_t resume_esp;  // the thunk's own stack, for the way back after a crash
    std::uint32_t returned;
    double st0;
    std::uint32_t crashed;
    std::uint32_t exception_code;
};
static_assert(offsetof(probe_frame, fn) == 0 && offsetof(probe_frame, args) == 4 &&
              offsetof(probe_frame, count) == 8 && offsetof(probe_frame, returns_double) == 12 &&
              offsetof(probe_frame, esp_before) == 16 && offsetof(probe_frame, esp_after) == 20 &&
              offsetof(probe_frame, ebx) == 24 && offsetof(probe_frame, ebp) == 36 &&
              offsetof(probe_frame, resume_esp) == 40 && offsetof(probe_frame, returned) == 44 &&
              offsetof(probe_frame, st0) == 48);

// What the callee is given in the registers it must keep: values no
// compiled code would leave there by chance, one per register, so that a
// swap shows too.
#define GIVEN_EBX 0x5EB0B0B0
#define GIVEN_ESI 0x5E51E51E
#define GIVEN_EDI 0x5ED1ED1E
#define GIVEN_EBP 0x5EB9B9B9
#define AS_TEXT(x) #x
#define TEXT_OF(x) AS_TEXT(x)

}  // namespace

extern "C" {
// The probe running now; the thunk finds its frame here after the call,
// when no register can be trusted.
probe_frame* gauge_host_probe_current = nullptr;
void gauge_host_probe_thunk(probe_frame* frame);
EXCEPTION_DISPOSITION __cdecl gauge_host_probe_escape(EXCEPTION_RECORD* record, void*, CONTEXT*, void*);
}

// gauge_host_probe_thunk(frame), cdecl: keeps its caller's registers,
// puts an exception handler frame of its own under the call, pushes the
// arguments last to first, records ESP, loads the given registers, calls,
// then records ESP, the kept registers and st(0). The crash handler comes
// back in at ..._resume with ESP at the handler frame.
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
    "    movl %esp, 40(%eax)\n"
    "    movl 8(%eax), %ecx\n"
    "    movl 4(%eax), %edx\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%edx,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  movl %esp, 16(%eax)\n"
    "    movl (%eax), %eax\n"
    "    movl $" TEXT_OF(GIVEN_EBX) ", %ebx\n"
    "    movl $" TEXT_OF(GIVEN_ESI) ", %esi\n"
    "    movl $" TEXT_OF(GIVEN_EDI) ", %edi\n"
    "    movl $" TEXT_OF(GIVEN_EBP) ", %ebp\n"
    "    call *%eax\n"
    "    movl _gauge_host_probe_current, %ecx\n"
    "    movl %esp, 20(%ecx)\n"
    "    movl %ebx, 24(%ecx)\n"
    "    movl %esi, 28(%ecx)\n"
    "    movl %edi, 32(%ecx)\n"
    "    movl %ebp, 36(%ecx)\n"
    "    cld\n"
    "    movl $1, 44(%ecx)\n"
    "    cmpl $0, 12(%ecx)\n"
    "    je 3f\n"
    "    fstpl 48(%ecx)\n"
    "3:  movl 40(%ecx), %esp\n"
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
    f.fn = fn;
    f.args = state->args.data();
    f.count = std::uint32_t(state->args.size());
    f.returns_double = returns_double;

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
    report.popped_arguments = f.esp_after == f.esp_before + 4 * f.count;
    report.kept_registers =
        f.ebx == GIVEN_EBX && f.esi == GIVEN_ESI && f.edi == GIVEN_EDI && f.ebp == GIVEN_EBP;
    if (returns_double) report.result = f.st0;
    return report;
}

}  // namespace gauge_host
