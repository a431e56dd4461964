// Every failure the host reports: one message naming what is at fault
// (a file, a script line, a bitmap id), printed once by the command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace gauge_host {

struct host_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Several failures found together, such as every bad line of a script:
// what() is the first, and each is told on a line of its own.
struct host_errors : host_error {
    explicit host_errors(const std::vector<std::string>& all) : host_error(all.empty() ? "" : all.front()), lines(all) {}
    std::vector<std::string> lines;
};

// A command line that asks for something impossible: its message, a hint
// to --help, and exit status 2.
struct usage_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace gauge_host
