#include "guard/checked_call.h"

#include <cstddef>

namespace gauge_host {

static_assert(offsetof(checked_frame, fn) == 0 && offsetof(checked_frame, args) == 4 &&
              offsetof(checked_frame, count) == 8 && offsetof(checked_frame, returns_double) == 12 &&
              offsetof(checked_frame, esp_before) == 16 && offsetof(checked_frame, esp_after) == 20 &&
              offsetof(checked_frame, ebx) == 24 && offsetof(checked_frame, ebp) == 36 &&
              offsetof(checked_frame, own_esp) == 40 && offsetof(checked_frame, eax) == 44 &&
              offsetof(checked_frame, st0) == 48);

}  // namespace gauge_host

namespace {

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
// The frame of the call running now; the thunk finds it here after the
// call, when no register can be trusted.
gauge_host::checked_frame* gauge_host_checked_current = nullptr;
}

// gauge_host_checked_thunk(frame), cdecl: keeps its caller's registers,
// pushes the arguments last to first, records ESP, loads the given
// registers, calls, then records ESP, the kept registers and the result,
// and takes its own stack and registers back whatever the callee did.
asm(
    "    .text\n"
    "    .globl _gauge_host_checked_thunk\n"
    "_gauge_host_checked_thunk:\n"
    "    pushl %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 20(%esp), %eax\n"
    "    movl %eax, _gauge_host_checked_current\n"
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
    "    movl _gauge_host_checked_current, %ecx\n"
    "    movl %esp, 20(%ecx)\n"
    "    movl %ebx, 24(%ecx)\n"
    "    movl %esi, 28(%ecx)\n"
    "    movl %edi, 32(%ecx)\n"
    "    movl %ebp, 36(%ecx)\n"
    "    movl %eax, 44(%ecx)\n"
    "    cld\n"
    "    cmpl $0, 12(%ecx)\n"
    "    je 3f\n"
    "    fstpl 48(%ecx)\n"
    "3:  movl 40(%ecx), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

namespace gauge_host {

checked_result checked_outcome(const checked_frame& f) {
    checked_result r;
    r.popped_arguments = f.esp_after == f.esp_before + 4 * f.count;
    r.kept_registers = f.ebx == GIVEN_EBX && f.esi == GIVEN_ESI && f.edi == GIVEN_EDI && f.ebp == GIVEN_EBP;
    r.value = f.returns_double ? f.st0 : double(f.eax);
    return r;
}

checked_result checked_call(const void* fn, std::span<const std::uint32_t> arguments, bool returns_double) {
    checked_frame f{};
    f.fn = fn;
    f.args = arguments.data();
    f.count = std::uint32_t(arguments.size());
    f.returns_double = returns_double;
    gauge_host_checked_thunk(&f);
    return checked_outcome(f);
}

}  // namespace gauge_host
