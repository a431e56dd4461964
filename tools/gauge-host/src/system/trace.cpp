/*
 * Writes lines to a trace file, each flushed and stamped with elapsed time, and quotes text for
 * them.
 */
#include "system/trace.h"

#include <windows.h>

#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

trace_log::trace_log(const std::string& path) : file_(open_file(path, "wb")) {
    if (!file_) throw file_error(path, write_problem(GetLastError(), path));
    started_ = GetTickCount();
}

trace_log::~trace_log() {
    if (file_) std::fclose(file_);
}

void trace_log::line(const std::string& what) {
    if (!file_) return;
    // Each line starts with the milliseconds since opening; unsigned subtraction stays right
    // across a GetTickCount wrap.
    std::fprintf(file_, "%lu %s\n", GetTickCount() - started_, what.c_str());
    std::fflush(file_);
}

// Backslash and quote are escaped: a"b becomes "a\"b".
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace gauge_host
