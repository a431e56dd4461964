// What the host finds wrong with a module, rule by rule. Loading and
// `check` apply the same rules: loading stops at the first error and
// ignores warnings, `check` lists every finding.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace gauge_host {

enum class severity { error, warning };

struct rule {
    const char* name;
    const char* what;  // one line for --help
};

// Every rule, in the order check applies them.
std::span<const rule> rules();

struct finding {
    severity level;
    std::string rule;
    std::string detail;
};

// Thrown by findings::fatal in collecting mode: nothing more can be
// checked from here on.
struct checking_stopped {};

class findings {
public:
    // Stopping mode throws host_error("PATH: detail") on the first error.
    findings(std::string path, bool collect) : path_(std::move(path)), collect_(collect) {}

    void error(const char* rule, const std::string& detail);
    void warning(const char* rule, const std::string& detail);
    // An error after which the module cannot be looked at any further.
    [[noreturn]] void fatal(const char* rule, const std::string& detail);

    const std::string& path() const { return path_; }
    bool collecting() const { return collect_; }
    std::size_t error_count() const;
    const std::vector<finding>& all() const { return all_; }

private:
    std::string path_;
    bool collect_;
    std::vector<finding> all_;
};

}  // namespace gauge_host
