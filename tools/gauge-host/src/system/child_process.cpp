/*
 * Starts a program with its standard output and error going into pipes and its standard input
 * reading from NUL, then lets the caller poll it without blocking. The constructor builds the
 * command line with quoted_argument and keeps only the pipes' read ends and the process handle.
 * collect moves whatever waits in the pipes into out and err, ended polls for exit and then does a
 * last collect, and stop terminates the child and collects. own_program and processor_count give
 * what is needed to start copies of this program.
 */
#include "system/child_process.h"

#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// Moves what waits in pipe into text; false when nothing did.
bool drain(HANDLE pipe, std::string& text) {
    bool any = false;
    DWORD available = 0;
    // PeekNamedPipe reports how many bytes wait without blocking, so the loop stops as soon as the
    // pipe is empty or closed instead of waiting in ReadFile for the child's next write.
    while (pipe && PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available) {
        char buf[4096];
        DWORD got = 0;
        if (!ReadFile(pipe, buf, available < sizeof buf ? available : DWORD(sizeof buf), &got, nullptr) || !got)
            break;
        text.append(buf, got);
        any = true;
    }
    return any;
}

}  // namespace

std::wstring own_program() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer size when the path was cut short, so n equal to
        // the size means retry with twice the room: a 300-character path fills the first 260, then
        // fits in 520.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0) throw host_error("cannot find this program's own file: " + windows_message(GetLastError()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

unsigned processor_count() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? unsigned(info.dwNumberOfProcessors) : 1u;
}

std::wstring quoted_argument(const std::wstring& arg) {
    // An argument with no space, tab, newline, vertical tab or quote goes as it stands; an empty
    // one still needs quotes and becomes "".
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') ++i, ++slashes;
        if (i == arg.size()) {
            out.append(slashes * 2, L'\\');  // before the closing quote
            break;
        }
        // Backslashes only matter before a quote: there they are doubled and one more escapes the
        // quote, so a\"b becomes "a\\\"b"; elsewhere they stay single.
        if (arg[i] == L'"') out.append(slashes * 2 + 1, L'\\');
        else out.append(slashes, L'\\');
        out += arg[i];
    }
    return out + L"\"";
}

child_process::child_process(const std::wstring& program, const std::vector<std::string>& args) {
    // Both pipes are made inheritable so that the child can be handed their write ends.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_write = nullptr, err_write = nullptr;
    if (!CreatePipe(&out_read_, &out_write, &inherit, 1 << 16) ||
        !CreatePipe(&err_read_, &err_write, &inherit, 1 << 16)) {
        const std::string why = windows_message(GetLastError());
        if (out_write) CloseHandle(out_write);
        if (out_read_) CloseHandle(out_read_), out_read_ = nullptr;
        if (err_read_) CloseHandle(err_read_), err_read_ = nullptr;
        throw host_error("cannot make a pipe to a child process: " + why);
    }
    // The read ends stay in this process only; the child inherits just the write ends and NUL.
    SetHandleInformation(out_read_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read_, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nothing;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    std::wstring line = quoted_argument(program);
    for (const auto& a : args) line += L" " + quoted_argument(widen(a));
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, nullptr, &si, &pi);
    // The error text is taken before the CloseHandle calls below, which could change the last
    // error.
    const std::string why = started ? "" : windows_message(GetLastError());
    // This process's copies of the write ends are closed either way; a started child holds its own
    // inherited copies.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (nothing != INVALID_HANDLE_VALUE) CloseHandle(nothing);
    if (!started) {
        CloseHandle(out_read_), CloseHandle(err_read_);
        out_read_ = err_read_ = nullptr;
        throw host_error("cannot start " + narrow(program) + ": " + why);
    }
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
}

child_process::~child_process() {
    // A child still running when the object goes is terminated with status 1 before its handles
    // are closed.
    if (process_ && !ended()) stop(1);
    if (process_) CloseHandle(process_);
    if (out_read_) CloseHandle(out_read_);
    if (err_read_) CloseHandle(err_read_);
}

bool child_process::collect() {
    const bool a = drain(out_read_, out);
    const bool b = drain(err_read_, err);
    return a || b;
}

bool child_process::ended() {
    if (ended_) return true;
    // A zero timeout only polls; once ended_ is set, later calls neither wait nor collect again.
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
    // Whatever it wrote before it ended is in the pipes still.
    collect();
    ended_ = true;
    return true;
}

DWORD child_process::exit_status() const {
    DWORD status = 0;
    GetExitCodeProcess(process_, &status);
    return status;
}

void child_process::stop(UINT status) {
    TerminateProcess(process_, status);
    // This waits up to five seconds for the terminated process to finish before the last collect.
    WaitForSingleObject(process_, 5000);
    collect();
    ended_ = true;
}

}  // namespace gauge_host
