// This program started again as a child process of its own, its output
// read back through pipes: for work that a module may wreck, done where
// only that child is lost.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gauge_host {

// This program's own file, for starting it again.
std::wstring own_program();
// How many processors the machine has to run children on.
unsigned processor_count();

class child_process {
public:
    // Starts program with args (UTF-8, each quoted as the child's
    // command line parser reads it back), standard output and error into
    // pipes, no standard input. Throws host_error.
    child_process(const std::wstring& program, const std::vector<std::string>& args);
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // Moves what the child has written so far into out and err, without
    // waiting; whether anything came.
    bool collect();
    // Whether it has ended; then what it wrote is all in out and err.
    bool ended();
    DWORD exit_status() const;
    // Ends it at once, with status.
    void stop(UINT status);
    HANDLE handle() const { return process_; }

    std::string out, err;

private:
    HANDLE process_ = nullptr;
    HANDLE out_read_ = nullptr, err_read_ = nullptr;
    bool ended_ = false;
};

// An argument as CommandLineToArgvW reads it back.
std::wstring quoted_argument(const std::wstring& arg);

}  // namespace gauge_host
