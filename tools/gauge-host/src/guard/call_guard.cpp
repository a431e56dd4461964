#include "guard/call_guard.h"

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace gauge_host {

namespace {

// The context is written only by the calling thread and read by the
// watchdog: the serial tells the watchdog whether a new call has begun
// since it last looked, which is all a hang needs, at the cost of three
// stores per call.
std::atomic<const char*> context_what{""};
std::atomic<int> context_number{0};
std::atomic<unsigned> context_serial{0};

std::atomic<DWORD> timeout_ms{default_callback_timeout_ms};
std::atomic<int> probing{0};

DWORD call_thread_id = 0;
DWORD watchdog_thread_id = 0;
HANDLE crash_event = nullptr;

// Standard error as the program was given it, and the pipe that takes the
// place of msvcrt's descriptor 2 and of the process's standard error
// handle, which modules share.
HANDLE original_stderr = INVALID_HANDLE_VALUE;
HANDLE capture_read = nullptr;
CRITICAL_SECTION output_lock;   // every write to original_stderr, and held_text
std::string held_text;          // what modules wrote, not shown yet
constexpr std::size_t held_text_limit = 64 * 1024;
constexpr std::size_t shown_text_limit = 240;

// What the faulting thread leaves for whoever writes the report.
struct crash_note {
    DWORD code = 0;
    const void* address = nullptr;
    const char* what = "";
    int number = 0;
};
crash_note crash;
std::atomic<int> crash_claimed{0};

// A crash in an entry point, noted for entry_point_crash_scope on the
// faulting thread inside the loader: no allocation there, as the module
// may have crashed holding the heap's lock, and the file name now, as the
// loader unmaps the module before the scope's owner asks.
std::atomic<int> entry_crash_scopes{0};
struct entry_crash_note {
    bool noted = false;
    DWORD code = 0;
    std::uintptr_t address = 0, offset = 0;
    wchar_t file[MAX_PATH] = {};
};
entry_crash_note entry_crash;

std::string describe(const char* what, int number) {
    std::string s = what ? what : "";
    if (number) s += " #" + std::to_string(number);
    return s;
}

std::string hex(std::uintptr_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%0*lX", digits, static_cast<unsigned long>(v));
    return buf;
}

// Control characters escaped, runs of white space made one space, cut
// with an ellipsis: module text is one clause of a one-line report.
std::string one_line(const std::string& text, std::size_t limit) {
    std::string out;
    bool space = false;
    for (const unsigned char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ', space = false;
        if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
        if (out.size() > limit) {
            out.resize(limit);
            return out + "...";
        }
    }
    return out;
}

void write_stderr(const std::string& s) {
    DWORD written;
    if (original_stderr != INVALID_HANDLE_VALUE && original_stderr != nullptr)
        WriteFile(original_stderr, s.data(), DWORD(s.size()), &written, nullptr);
}

// Moves what modules wrote from the pipe into held_text (or drops it while
// a probe runs). Under output_lock.
void collect_module_output() {
    if (!capture_read) return;
    DWORD available = 0;
    while (PeekNamedPipe(capture_read, nullptr, 0, nullptr, &available, nullptr) && available) {
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(capture_read, buf, std::min<DWORD>(available, sizeof buf), &got, nullptr) || !got)
            break;
        if (probing.load() == 0 && held_text.size() < held_text_limit)
            held_text.append(buf, std::min<std::size_t>(got, held_text_limit - held_text.size()));
    }
}

// Shows held module text, a line of the report each; a last line without
// its end only when all is asked for. Under output_lock.
void forward_held_text(bool all) {
    std::size_t start = 0;
    for (std::size_t end; (end = held_text.find('\n', start)) != std::string::npos; start = end + 1)
        write_stderr("gauge-host: module output: " +
                     one_line(held_text.substr(start, end - start), shown_text_limit) + "\n");
    held_text.erase(0, start);
    if (all && !held_text.empty()) {
        write_stderr("gauge-host: module output: " + one_line(held_text, shown_text_limit) + "\n");
        held_text.clear();
    }
}

// The module's last words, as a clause of the report.
std::string what_it_wrote() {
    collect_module_output();
    const std::string text = one_line(held_text, shown_text_limit);
    held_text.clear();
    return text.empty() ? "" : "; it wrote: " + text;
}

// "misbehaving.gau+0x1A2B", or the bare address outside any mapped file.
// Asks nothing of the loader, whose lock the crashed thread may hold.
std::string where(const void* address) {
    const std::string bare = hex(reinterpret_cast<std::uintptr_t>(address), 8);
    MEMORY_BASIC_INFORMATION info;
    wchar_t path[MAX_PATH];
    if (!VirtualQuery(address, &info, sizeof info) || info.Type != MEM_IMAGE ||
        !GetMappedFileNameW(GetCurrentProcess(), const_cast<void*>(address), path, MAX_PATH))
        return bare;
    const wchar_t* base = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') base = p + 1;
    char name[MAX_PATH * 3];
    if (!WideCharToMultiByte(CP_UTF8, 0, base, -1, name, sizeof name, nullptr, nullptr)) return bare;
    return std::string(name) + "+" +
           hex(reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.AllocationBase),
               0);
}

// For the reports: the thread that holds the lock may be the one that
// crashed, so waiting for it is bounded.
void lock_output_for_report() {
    for (int i = 0; i < 100 && !TryEnterCriticalSection(&output_lock); ++i) Sleep(10);
}

[[noreturn]] void finish(const std::string& line, int status) {
    std::fflush(stdout);
    write_stderr(line + "\n");
    TerminateProcess(GetCurrentProcess(), UINT(status));
    for (;;) Sleep(INFINITE);
}

[[noreturn]] void report_crash() {
    lock_output_for_report();
    std::string line = "gauge-host: ";
    line += *crash.what ? "module crashed: " + describe(crash.what, crash.number)
                        : std::string("crashed outside any call into a module");
    line += " (";
    if (crash.code == abort_exception_code) {
        line += "abort() called";
    } else {
        line += "exception " + hex(crash.code, 8);
        if (*exception_name(crash.code)) line += std::string(", ") + exception_name(crash.code);
        line += ", at " + where(crash.address);
    }
    line += what_it_wrote() + ")";
    finish(line, exit_module_crashed);
}

// The faulting thread notes what it knows and lets the watchdog write the
// report: after a stack overflow it has next to no stack left for it.
[[noreturn]] void hand_over_crash(const EXCEPTION_RECORD* record) {
    if (crash_claimed.exchange(1)) {
        for (;;) Sleep(INFINITE);  // another thread's report is under way
    }
    crash.code = record->ExceptionCode;
    crash.address = record->ExceptionAddress;
    if (GetCurrentThreadId() == call_thread_id) {
        crash.what = context_what.load(std::memory_order_relaxed);
        crash.number = context_number.load(std::memory_order_relaxed);
    }
    if (crash_event && GetCurrentThreadId() != watchdog_thread_id) {
        SetEvent(crash_event);
        for (;;) Sleep(INFINITE);
    }
    report_crash();
}

bool is_fatal(DWORD code) {
    return (code >> 30) == 3 || code == EXCEPTION_BREAKPOINT || code == abort_exception_code;
}

// Whether the calling thread holds the loader's lock: it runs a module's
// entry point (or TLS callbacks), under the loader's own exception handler.
bool inside_loader() {
    const std::uint8_t* peb;
    asm("movl %%fs:0x30, %0" : "=r"(peb));  // TEB::ProcessEnvironmentBlock
    RTL_CRITICAL_SECTION* lock;
    std::memcpy(&lock, peb + 0xA0, sizeof lock);  // PEB::LoaderLock on i386
    return lock && HandleToULong(lock->OwningThread) == GetCurrentThreadId();
}

// The system's own code probes memory under handlers of its own.
bool in_system_code(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return false;
    for (const wchar_t* name : {L"ntdll.dll", L"kernel32.dll", L"kernelbase.dll"})
        if (module == GetModuleHandleW(name)) return true;
    return false;
}

// Whether the faulting code has an exception handler of its own (a
// __try, or a C++ try of Microsoft's compiler) nearer than the system's:
// the first handler frame at or above the fault's stack pointer, on the
// thread's chain (the dispatcher's own frames lie below it).
bool has_own_handler(const CONTEXT* context) {
    struct registration {
        registration* next;
        const void* handler;
    };
    const registration* r;
    asm("movl %%fs:0, %0" : "=r"(r));
    for (; r && r != reinterpret_cast<const registration*>(-1); r = r->next)
        if (reinterpret_cast<std::uintptr_t>(r) >= context->Esp) return !in_system_code(r->handler);
    return false;
}

void note_entry_crash(const EXCEPTION_RECORD* record) {
    entry_crash.noted = true;
    entry_crash.code = record->ExceptionCode;
    entry_crash.address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    entry_crash.file[0] = L'\0';
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(record->ExceptionAddress, &info, sizeof info) && info.Type == MEM_IMAGE &&
        GetMappedFileNameW(GetCurrentProcess(), record->ExceptionAddress, entry_crash.file, MAX_PATH))
        entry_crash.offset = entry_crash.address - reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    else
        entry_crash.file[0] = L'\0';
}

// Sees every exception first, on the calling thread only. Two it must
// take at once: a stack overflow, and a fault in a module's entry point
// that nothing in the module will handle, which the loader would turn
// into "cannot be loaded". Everything else goes its way, to the module's
// own handlers and then to last_chance.
LONG CALLBACK first_chance(EXCEPTION_POINTERS* info) {
    if (GetCurrentThreadId() != call_thread_id) return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode == EXCEPTION_STACK_OVERFLOW) hand_over_crash(record);
    if (is_fatal(record->ExceptionCode) && *context_what.load(std::memory_order_relaxed) &&
        inside_loader() && !in_system_code(record->ExceptionAddress) && !has_own_handler(info->ContextRecord)) {
        if (!entry_crash_scopes.load()) hand_over_crash(record);
        if (!entry_crash.noted) note_entry_crash(record);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

LONG WINAPI last_chance(EXCEPTION_POINTERS* info) { hand_over_crash(info->ExceptionRecord); }

DWORD WINAPI watchdog(void* ready) {
    SetEvent(ready);
    bool watching = false;
    unsigned watched = 0;
    DWORD since = 0;
    for (;;) {
        const DWORD limit = timeout_ms.load();
        if (WaitForSingleObject(crash_event, std::clamp<DWORD>(limit / 4, 5, 100)) == WAIT_OBJECT_0)
            report_crash();
        const unsigned serial = context_serial.load(std::memory_order_acquire);
        const char* what = context_what.load(std::memory_order_relaxed);
        const int number = context_number.load(std::memory_order_relaxed);
        EnterCriticalSection(&output_lock);
        collect_module_output();
        // Module text waits until its call is over: if the call dies, it
        // belongs in the report.
        if (!*what && probing.load() == 0) forward_held_text(false);
        LeaveCriticalSection(&output_lock);
        if (!*what || probing.load()) {
            watching = false;
            continue;
        }
        const DWORD now = GetTickCount();
        if (!watching || serial != watched) {
            watching = true, watched = serial, since = now;
            continue;
        }
        if (now - since >= limit) {
            lock_output_for_report();
            const std::string wrote = what_it_wrote();
            finish("gauge-host: module hung: " + describe(what, number) + " did not return within " +
                       std::to_string(limit) + " ms" + (wrote.empty() ? "" : " (" + wrote.substr(2) + ")"),
                   exit_module_hung);
        }
    }
}

void on_abort(int) {
    std::signal(SIGABRT, on_abort);  // msvcrt resets it before each call
    RaiseException(abort_exception_code, 0, 0, nullptr);
}

// Writes whole lines to the original standard error, so that a line of
// the host's never mixes with one of the watchdog's.
class stderr_buffer : public std::streambuf {
protected:
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            line_ += char(c);
            if (c == '\n') sync();
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        line_.append(s, std::size_t(n));
        if (line_.find('\n') != std::string::npos) sync();
        return n;
    }
    int sync() override {
        if (line_.empty()) return 0;
        EnterCriticalSection(&output_lock);
        write_stderr(line_);
        LeaveCriticalSection(&output_lock);
        line_.clear();
        return 0;
    }

private:
    std::string line_;
};

bool installed = false;

}  // namespace

void set_call_context(const char* what, int number) {
    context_what.store(what ? what : "", std::memory_order_relaxed);
    context_number.store(number, std::memory_order_relaxed);
    context_serial.store(context_serial.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

std::string call_context() {
    return describe(context_what.load(std::memory_order_relaxed), context_number.load(std::memory_order_relaxed));
}

void set_callback_timeout(DWORD ms) { timeout_ms.store(ms); }

DWORD callback_timeout() { return timeout_ms.load(); }

void turn_abort_into_exception() { std::signal(SIGABRT, on_abort); }

const char* exception_name(DWORD code) {
    static const struct {
        DWORD code;
        const char* name;
    } names[] = {
        {EXCEPTION_ACCESS_VIOLATION, "access violation"},
        {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
        {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
        {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
        {EXCEPTION_INT_OVERFLOW, "integer overflow"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating-point division by zero"},
        {EXCEPTION_FLT_INVALID_OPERATION, "invalid floating-point operation"},
        {EXCEPTION_FLT_OVERFLOW, "floating-point overflow"},
        {EXCEPTION_FLT_UNDERFLOW, "floating-point underflow"},
        {EXCEPTION_FLT_STACK_CHECK, "floating-point stack fault"},
        {EXCEPTION_FLT_INEXACT_RESULT, "inexact floating-point result"},
        {EXCEPTION_FLT_DENORMAL_OPERAND, "denormal floating-point operand"},
        {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "array bounds exceeded"},
        {EXCEPTION_DATATYPE_MISALIGNMENT, "misaligned data"},
        {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
        {EXCEPTION_BREAKPOINT, "breakpoint"},
        {EXCEPTION_NONCONTINUABLE_EXCEPTION, "noncontinuable exception continued"},
        {EXCEPTION_INVALID_DISPOSITION, "invalid disposition"},
        {EXCEPTION_GUARD_PAGE, "guard page"},
        {EXCEPTION_INVALID_HANDLE, "invalid handle"},
        {0xC0000409, "fail-fast"},
        {0xE06D7363, "C++ exception"},
        {abort_exception_code, "abort() called"},
    };
    for (const auto& n : names)
        if (n.code == code) return n.name;
    return "";
}

void install_call_guard(DWORD ms) {
    if (installed) return;
    installed = true;
    call_thread_id = GetCurrentThreadId();
    timeout_ms.store(ms);
    InitializeCriticalSection(&output_lock);

    // Modules write to the standard error they share with the host: through
    // msvcrt's descriptor 2 or the process's handle. Both now lead into a
    // pipe the watchdog empties; the host keeps the real one for itself.
    HANDLE given = GetStdHandle(STD_ERROR_HANDLE), write_end = nullptr;
    if (given && given != INVALID_HANDLE_VALUE &&
        DuplicateHandle(GetCurrentProcess(), given, GetCurrentProcess(), &original_stderr, 0, FALSE,
                        DUPLICATE_SAME_ACCESS) &&
        CreatePipe(&capture_read, &write_end, nullptr, 1 << 16)) {
        std::fflush(stderr);
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY | _O_BINARY);
        if (fd >= 0) {
            _dup2(fd, 2);
            _close(fd);
        }
        SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
        // Onto a pipe msvcrt would buffer the stream whole, and a module's
        // last words would wait in the buffer until after the report.
        std::setvbuf(stderr, nullptr, _IONBF, 0);
    }

    // Room for the handler after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    AddVectoredExceptionHandler(1, first_chance);
    SetUnhandledExceptionFilter(last_chance);
    turn_abort_into_exception();

    // The watchdog must be under way before the first module loads: a new
    // thread's start waits for the loader's lock, which a crashed entry
    // point holds for good.
    crash_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (HANDLE thread = CreateThread(nullptr, 256 * 1024, watchdog, ready, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     &watchdog_thread_id)) {
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(thread);
    }
    CloseHandle(ready);
}

std::ostream& host_stderr() {
    if (!installed || original_stderr == INVALID_HANDLE_VALUE) return std::cerr;
    static stderr_buffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

void flush_module_output() {
    if (!installed) return;
    host_stderr().flush();
    std::fflush(stderr);
    EnterCriticalSection(&output_lock);
    collect_module_output();
    forward_held_text(true);
    LeaveCriticalSection(&output_lock);
}

entry_point_crash_scope::entry_point_crash_scope() {
    entry_crash = entry_crash_note{};
    entry_crash_scopes.fetch_add(1);
}

entry_point_crash_scope::~entry_point_crash_scope() { entry_crash_scopes.fetch_sub(1); }

std::string entry_point_crash_scope::crash() const {
    if (!entry_crash.noted) return "";
    std::string s = entry_crash.code == abort_exception_code ? "abort() called" : "exception " + hex(entry_crash.code, 8);
    if (entry_crash.code != abort_exception_code && *exception_name(entry_crash.code))
        s += std::string(", ") + exception_name(entry_crash.code);
    const wchar_t* base = entry_crash.file;
    for (const wchar_t* p = entry_crash.file; *p; ++p)
        if (*p == L'\\' || *p == L'/') base = p + 1;
    char name[MAX_PATH * 3];
    if (*base && WideCharToMultiByte(CP_UTF8, 0, base, -1, name, sizeof name, nullptr, nullptr))
        s += ", at " + std::string(name) + "+" + hex(entry_crash.offset, 0);
    else
        s += ", at " + hex(entry_crash.address, 8);
    return s;
}

probe_scope::probe_scope() {
    set_call_context("");
    probing.fetch_add(1);
}

probe_scope::~probe_scope() {
    if (installed) {
        EnterCriticalSection(&output_lock);
        collect_module_output();  // dropped: probing still counts
        LeaveCriticalSection(&output_lock);
    }
    probing.fetch_sub(1);
}

}  // namespace gauge_host
