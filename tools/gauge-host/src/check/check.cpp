#include "check/check.h"

#include "guard/call_guard.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <ostream>
#include <span>

#include "check/check_behaviour.h"
#include "check/check_file_rules.h"
#include "guard/memory_probe.h"
#include "module/host.h"
#include "support/display.h"
#include "support/errors.h"

namespace gauge_host {

namespace {

const char* level_name(severity s) { return s == severity::error ? "error" : "warning"; }

// The length of the well-formed UTF-8 character at s[i], or 0 where the
// bytes there are not one (a stray byte, a cut or overlong sequence, a
// surrogate, beyond U+10FFFF).
std::size_t utf8_length(const std::string& s, std::size_t i) {
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    const auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return at(k) >= lo && at(k) <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c == 0xE0) return cont(i + 1, 0xA0) && cont(i + 2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(i + 1) && cont(i + 2) ? 3 : 0;
    if (c == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2) ? 3 : 0;
    if (c == 0xF0) return cont(i + 1, 0x90) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    if (c == 0xF4) return cont(i + 1, 0x80, 0x8F) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    return 0;
}

// A JSON string, valid UTF-8 whatever the bytes: UTF-8 as it is, control
// characters and every byte that is not part of a UTF-8 character as
// \u00XX (the byte read as Latin-1), quotes and backslashes escaped.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\', out += char(c), ++i;
        } else if (c < 0x20 || c >= 0x80) {
            if (const std::size_t n = c >= 0x80 ? utf8_length(s, i) : 0) {
                out.append(s, i, n), i += n;
                continue;
            }
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf, ++i;
        } else {
            out += char(c), ++i;
        }
    }
    return out + "\"";
}

}  // namespace

namespace {

// The rules decided by calling the module.
const char* const behaviour_rules[] = {"value-callback", "mouse-function", "lifecycle"};
// Why calling into the loaded module would only crash the probes, or ""
// when it can be driven whatever else is wrong with it.
std::string unsafe_to_call(const module_host& host, const findings& f) {
    for (const auto& x : f.all())
        if (x.level == severity::error && x.rule == "linkage")
            return "its Linkage is not this host's (the linkage error above), and its records cannot be "
                   "read as this host reads them";
    // The host hands each callback its values in the element's record.
    for (const element_state& e : host.elements())
        if (!writable(e.header, e.record_size))
            return "the host cannot hand values to element #" + std::to_string(e.number) +
                   ", whose record is read-only";
    return "";
}

// A few rules by name; a longer run of them, which always follows the
// order of rules() and check --help, by its ends.
std::string joined(const std::vector<std::string>& names) {
    if (names.size() > 4)
        return names.front() + " to " + names.back() + " (" + std::to_string(names.size()) + " rules)";
    std::string s;
    for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

bool is_one_of(const std::string& name, std::span<const char* const> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The rules not applied when loading stopped at a fatal finding of rule
// stopped_at: the loader applies its rules in the order rules() lists
// them, after the file's own, so those after stopped_at were not reached,
// and none of them when the file itself stopped it. The file's own rules
// did not run when it could not be read as a module.
std::vector<std::string> not_applied(const std::string& stopped_at, bool file_rules_ran) {
    const auto all = rules();
    const auto stop = std::find_if(all.begin(), all.end(), [&](const rule& r) { return r.name == stopped_at; });
    const bool in_records = stop != all.end() && stopped_at != "file" && !is_one_of(stopped_at, file_rule_names());
    std::vector<std::string> out;
    for (auto r = all.begin(); r != all.end(); ++r) {
        if (std::string(r->name) == "file") continue;
        if (is_one_of(r->name, file_rule_names())) {
            if (!file_rules_ran) out.push_back(r->name);
        } else if (!in_records || r > stop) {
            out.push_back(r->name);
        }
    }
    return out;
}

}  // namespace

std::string rules_after(const std::string& rule) {
    const auto names = not_applied(rule, true);
    return names.empty() ? "" : joined(names);
}

findings check_module(const std::string& path) { return check_module(findings(printable(path), true), path, false); }

findings check_module(findings f, const std::string& path, bool own_process) {
    // The file's own rules need nothing of the loader, and run whatever
    // the loader then makes of the module.
    f.progress("stage", "file");
    const bool file_rules_ran = check_file_rules(path, f);
    try {
        module_host host(path, load_options{.require_bitmaps = true, .collect = &f,
                                            .entry_crash_ends_process = own_process});
        f.progress("stage", "loaded");
        if (const std::string why = unsafe_to_call(host, f); why.empty())
            check_behaviour(host, f, callback_timeout());
        else
            f.warning("not-checked", joined({std::begin(behaviour_rules), std::end(behaviour_rules)}) +
                                         ": not run, as " + why);
    } catch (const checking_stopped&) {
        const std::string stopped_at = f.all().empty() ? "file" : f.all().back().rule;
        f.warning("not-checked", joined(not_applied(stopped_at, file_rules_ran)) + ": not run, as the module "
                                 "cannot be read past its " + stopped_at + " error");
    } catch (const host_error& e) {
        std::string what = e.what();
        if (what.rfind(f.path() + ": ", 0) == 0) what.erase(0, f.path().size() + 2);
        f.error("file", what);
        f.warning("not-checked", joined(not_applied("file", file_rules_ran)) +
                                     ": not run, as the module cannot be read past its file error");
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
