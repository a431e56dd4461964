#include "check.h"

#include "call_guard.h"

#include <chrono>
#include <ostream>

#include "check_behaviour.h"
#include "check_file_rules.h"
#include "display.h"
#include "errors.h"
#include "host.h"

namespace gauge_host {

namespace {

const char* level_name(severity s) { return s == severity::error ? "error" : "warning"; }

std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        } else out += char(c);
    }
    return out + "\"";
}

}  // namespace

findings check_module(const std::string& path) {
    findings f(printable(path), true);
    check_file_rules(path, f);
    try {
        module_host host(path, load_options{.require_bitmaps = true, .collect = &f});
        // Calling into a module whose records are broken would only crash.
        if (f.error_count() == 0) check_behaviour(host, f, callback_timeout());
    } catch (const checking_stopped&) {
    } catch (const host_error& e) {
        std::string what = e.what();
        if (what.rfind(f.path() + ": ", 0) == 0) what.erase(0, f.path().size() + 2);
        f.error("file", what);
    }
    return f;
}

int report_checks(const std::vector<findings>& results, bool json, std::ostream& out) {
    std::size_t errors = 0, warnings = 0;
    for (const auto& r : results)
        for (const auto& x : r.all()) (x.level == severity::error ? errors : warnings) += 1;
    if (json) {
        out << "{\"modules\": [";
        for (std::size_t i = 0; i < results.size(); ++i) {
            out << (i ? ", " : "") << "{\"file\": " << json_string(results[i].path()) << ", \"findings\": [";
            const auto& all = results[i].all();
            for (std::size_t k = 0; k < all.size(); ++k)
                out << (k ? ", " : "") << "{\"severity\": \"" << level_name(all[k].level)
                    << "\", \"rule\": " << json_string(all[k].rule) << ", \"detail\": " << json_string(all[k].detail)
                    << "}";
            out << "]}";
        }
        out << "], \"errors\": " << errors << ", \"warnings\": " << warnings << "}\n";
    } else {
        for (const auto& r : results)
            for (const auto& x : r.all())
                out << r.path() << ": " << level_name(x.level) << ": " << x.rule << ": " << printable(x.detail, 1000)
                    << "\n";
        out << results.size() << (results.size() == 1 ? " module" : " modules") << " checked: " << errors
            << (errors == 1 ? " error, " : " errors, ") << warnings << (warnings == 1 ? " warning\n" : " warnings\n");
    }
    return errors ? 1 : 0;
}

std::string check_rules_help() {
    std::string s;
    for (const rule& r : rules()) {
        std::string name = r.name;
        name.resize(std::max<std::size_t>(name.size() + 2, 18), ' ');
        s += "  " + name + r.what + "\n";
    }
    return s;
}

}  // namespace gauge_host
