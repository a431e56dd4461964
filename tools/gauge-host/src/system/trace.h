// --trace: one line per thing the live window did, each led by the
// milliseconds since the window opened, written through at once so that
// whoever reads the file sees each line as it happens.
#pragma once

#include <cstdio>
#include <string>

namespace gauge_host {

class trace_log {
public:
    trace_log() = default;  // writes nothing
    // Throws host_error naming the file when it cannot be written.
    explicit trace_log(const std::string& path);
    ~trace_log();
    trace_log(const trace_log&) = delete;
    trace_log& operator=(const trace_log&) = delete;

    bool on() const { return file_ != nullptr; }
    void line(const std::string& what);

private:
    std::FILE* file_ = nullptr;
    unsigned long started_ = 0;
};

// A text in double quotes, with quotes and backslashes escaped.
std::string quoted(const std::string& s);

}  // namespace gauge_host
