// What the host finds wrong with a module, rule by rule. Loading and
// `check` apply the same rules: loading stops at the first error and
// ignores warnings, `check` lists every finding.
#pragma once

#include <functional>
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
    // Adds a finding made elsewhere (by check's child process).
    void add(finding f) { all_.push_back(std::move(f)); }

    // Told each finding the moment it is made, and each stage and call of
    // the check before it begins: check's child process passes them on to
    // its parent at once, so that they survive the child.
    std::function<void(const finding&)> on_finding;
    std::function<void(const char* kind, const std::string& what)> on_progress;
    void progress(const char* kind, const std::string& what) const {
        if (on_progress) on_progress(kind, what);
    }

private:
    void note(severity level, const char* rule, const std::string& detail);

    std::string path_;
    bool collect_;
    std::vector<finding> all_;
};

}  // namespace gauge_host
