// What every test of the host may share without linking any of it: where
// the modules and fixtures are, files in the temporary folder, and the
// program run as a child process with its output.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

inline std::string fixture_path(const std::string& name) {
    return std::string(GAUGE_HOST_FIXTURE_DIR) + "/" + name + ".gau";
}

inline std::string dist_path(const std::string& file) { return std::string(GAUGE_DIST_DIR) + "/" + file; }

inline bool file_exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::wstring wide(const std::string& utf8) {
    std::wstring out(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), int(out.size()));
    if (!out.empty()) out.pop_back();
    return out;
}

struct program_result {
    DWORD status = 0;
    std::string out, err;
};

// Runs gauge-host.exe with args (UTF-8), in folder cwd when given,
// waiting at most a minute for it: one that runs longer is ended, and the
// test fails.
inline program_result run_program(const std::string& args, const std::string& input = {},
                                  const std::string& cwd = {}) {
    program_result result;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write, in_read, in_write;
    CreatePipe(&out_read, &out_write, &inherit, 0);
    CreatePipe(&err_read, &err_write, &inherit, 0);
    CreatePipe(&in_read, &in_write, &inherit, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    si.hStdInput = in_read;
    PROCESS_INFORMATION pi{};
    std::string command = "\"" + std::string(GAUGE_HOST_PROGRAM) + "\" " + args;
    std::wstring wide_command = wide(command);
    const std::wstring folder = wide(cwd);
    if (!CreateProcessW(nullptr, wide_command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        cwd.empty() ? nullptr : folder.c_str(), &si, &pi)) {
        ADD_FAILURE() << "cannot start " << command;
        return result;
    }
    CloseHandle(out_write), CloseHandle(err_write), CloseHandle(in_read);
    DWORD written;
    if (!input.empty()) WriteFile(in_write, input.data(), DWORD(input.size()), &written, nullptr);
    CloseHandle(in_write);
    auto drain = [](HANDLE h, std::string& into) {
        char buf[4096];
        DWORD got;
        while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) into.append(buf, got);
    };
    // Both pipes at once: a child blocked on a full one would never end.
    // Read while waiting, so that a child that never ends is ended here
    // and its pipes close.
    std::thread err_reader([&] { drain(err_read, result.err); });
    std::thread out_reader([&] { drain(out_read, result.out); });
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, INFINITE);
        ADD_FAILURE() << "gauge-host did not end: " << args;
    }
    out_reader.join();
    err_reader.join();
    GetExitCodeProcess(pi.hProcess, &result.status);
    CloseHandle(pi.hProcess), CloseHandle(pi.hThread), CloseHandle(out_read), CloseHandle(err_read);
    return result;
}

// A file in the temporary folder, removed when the test ends.
struct temp_file {
    std::string path;
    explicit temp_file(const std::string& name, const std::string& content = {}) {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        path = std::string(dir) + "gauge_host_test_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        if (!content.empty() || name.find(".png") == std::string::npos) {
            FILE* f = std::fopen(path.c_str(), "wb");
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
    }
    ~temp_file() { DeleteFileA(path.c_str()); }
};
