#include "check/check_file_rules.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "pe/pe_image.h"
#include "pe/pe_imports.h"
#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

constexpr std::size_t max_module_bytes = 64u << 20;

// Findings of one rule, each shown up to a number and the rest counted
// in one more.
class listed {
public:
    listed(findings& f, const char* rule, const char* what) : f_(f), rule_(rule), what_(what) {}
    void add(const std::string& detail) {
        if (++count_ <= shown) f_.error(rule_, detail);
    }
    void finish() {
        if (count_ > shown)
            f_.error(rule_, "and " + std::to_string(count_ - shown) + " more " + what_ + " like these");
    }

private:
    static constexpr std::size_t shown = 20;
    findings& f_;
    const char* rule_;
    const char* what_;
    std::size_t count_ = 0;
};

bool system_dll(const std::string& dll) {
    const std::string name = ascii_lower(dll);
    static const std::set<std::string> system = {
        "kernel32.dll", "user32.dll", "gdi32.dll",   "advapi32.dll", "msvcrt.dll",  "ntdll.dll",
        "shell32.dll",  "ole32.dll",  "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "winmm.dll",
        "version.dll",  "shlwapi.dll", "ws2_32.dll",  "ucrtbase.dll", "msimg32.dll", "dsound.dll",
        "ddraw.dll",    "opengl32.dll", "imm32.dll",  "uxtheme.dll",
    };
    return system.count(name) || name.rfind("api-ms-win-", 0) == 0;
}

// A run of pointers into code, led by -1 and ended by a zero word, that
// the code reads: what the linker makes of mingw's __CTOR_LIST__ and
// __DTOR_LIST__. Each list's entries (the routines' RVAs), the lists in
// address order; nothing when the sections are not laid out as a linker
// lays them out.
std::optional<std::vector<std::vector<std::uint32_t>>> mingw_constructor_lists(const pe_file& pe) {
    // Each executable section's bytes in the file, once: sections that
    // share file data, or claim more than the file holds, are not a
    // linker's work, and reading them again and again only costs time.
    struct span {
        std::uint32_t rva;
        std::uint64_t offset, length;
    };
    std::vector<span> code;
    for (const pe_section& section : pe.sections) {
        if (!(section.characteristics & IMAGE_SCN_MEM_EXECUTE) || section.raw_offset >= pe.bytes.size()) continue;
        const std::uint64_t in_file = std::min<std::uint64_t>(section.raw_size, pe.bytes.size() - section.raw_offset);
        const std::uint64_t length = std::min<std::uint64_t>(in_file, section.size);
        if (length) code.push_back({section.rva, section.raw_offset, length});
    }
    auto by_offset = code;
    std::sort(by_offset.begin(), by_offset.end(), [](const span& a, const span& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < by_offset.size(); ++i)
        if (by_offset[i - 1].offset + by_offset[i - 1].length > by_offset[i].offset) return std::nullopt;

    std::vector<std::uint32_t> referenced;  // RVAs the image holds as absolute addresses
    for (std::uint32_t at : pe.relocated)
        if (const auto v = pe.word_at(at); v && *v >= pe.image_base) referenced.push_back(*v - pe.image_base);
    std::sort(referenced.begin(), referenced.end());
    auto code_address = [&](std::uint32_t v) {
        if (v < pe.image_base) return false;
        const pe_section* s = pe.section_of(v - pe.image_base);
        return s && (s->characteristics & IMAGE_SCN_MEM_EXECUTE);
    };
    std::vector<std::vector<std::uint32_t>> lists;
    for (const span& section : code) {
        const std::uint64_t end = std::uint64_t(section.rva) + section.length;
        for (std::uint64_t start = section.rva; start + 8 <= end; start += 4) {
            if (pe.word_at(std::uint32_t(start)) != std::optional<std::uint32_t>(0xFFFFFFFFu)) continue;
            std::vector<std::uint32_t> entries;
            std::uint64_t at = start + 4;
            bool ended = false;
            for (; at + 4 <= end; at += 4) {
                const auto v = pe.word_at(std::uint32_t(at));
                if (!v) break;
                if (*v == 0) {
                    ended = true;
                    break;
                }
                // An entry is never -1: that leads the next list.
                if (*v == 0xFFFFFFFFu || !pe.relocates(std::uint32_t(at)) || !code_address(*v)) break;
                entries.push_back(*v - pe.image_base);
            }
            // The code reads the list at its start or at an entry.
            if (ended && std::lower_bound(referenced.begin(), referenced.end(), std::uint32_t(start)) !=
                             std::upper_bound(referenced.begin(), referenced.end(), std::uint32_t(at)))
                lists.push_back(std::move(entries));
            // Nothing between start and at can lead a list: go on from there.
            start = at - 4;
        }
    }
    return lists;
}

// The frame registration that the toolchain's own start-up object adds
// as a constructor looks for libgcc's DLL by name.
bool has_toolchain_frame_registration(const pe_file& pe) {
    for (const char* name : {"libgcc_s_dw2-1.dll", "libgcc_s_sjlj-1.dll"}) {
        const std::string n = name;
        if (std::search(pe.bytes.begin(), pe.bytes.end(), n.begin(), n.end()) != pe.bytes.end()) return true;
    }
    return false;
}

// The names of the routines in the file's COFF symbol table, by RVA: a
// module linked without -s keeps them. Section symbols (".text...") give
// way to a routine's own name. Empty when the file has no symbols or its
// table does not lie within the file.
std::map<std::uint32_t, std::string> symbol_names(const pe_file& pe) {
    std::map<std::uint32_t, std::string> names;
    const auto& b = pe.bytes;
    auto u32 = [&](std::uint64_t at) -> std::uint32_t {
        return at + 4 <= b.size() ? std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24)
                                  : 0;
    };
    const std::uint32_t header = u32(0x3C) + 4;
    const std::uint64_t table = u32(header + 8), count = u32(header + 12);
    constexpr std::uint64_t record = 18;
    if (!table || !count || count > (1u << 20) || table + count * record + 4 > b.size()) return names;
    const std::uint64_t strings = table + count * record, strings_size = u32(strings);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = table + i * record;
        const int section = std::int16_t(b[at + 12] | b[at + 13] << 8);
        const unsigned storage = b[at + 16], aux = b[at + 17];
        if (section >= 1 && std::size_t(section) <= pe.sections.size() && (storage == 2 || storage == 3)) {
            std::string name;
            if (u32(at) == 0) {
                const std::uint64_t offset = u32(at + 4);
                for (std::uint64_t k = strings + offset; offset < strings_size && k < b.size() && b[k] && name.size() < 200; ++k)
                    name += char(b[k]);
            } else {
                for (int k = 0; k < 8 && b[at + k]; ++k) name += char(b[at + k]);
            }
            // The i386 decoration: one leading underscore.
            if (!name.empty() && name[0] == '_') name.erase(0, 1);
            const std::uint32_t rva = pe.sections[std::size_t(section - 1)].rva + u32(at + 8);
            auto& known = names[rva];
            if (!name.empty() && (known.empty() || known[0] == '.')) known = name;
        }
        i += aux;
    }
    return names;
}

// The toolchain's own constructor, which registers the frame tables with
// libgcc: not the module's.
constexpr const char* toolchain_constructor = "register_frame_ctor";

// "1 static constructor(s) run at load: _GLOBAL__sub_I_needle", the names
// where the file keeps its symbols.
std::string listed_routines(std::size_t count, const char* what, const std::vector<std::uint32_t>& entries,
                            const std::map<std::uint32_t, std::string>& names) {
    std::string text = std::to_string(count) + " " + what;
    std::string named;
    for (std::uint32_t rva : entries) {
        const auto it = names.find(rva);
        if (it == names.end() || it->second == toolchain_constructor) continue;
        named += (named.empty() ? ": " : ", ") + printable(it->second);
    }
    return text + (named.empty() ? " (link without -s to see their names here)" : named);
}

}  // namespace

std::span<const char* const> file_rule_names() {
    static const char* const names[] = {"relocations", "exports", "imports", "static-init"};
    return names;
}

bool check_file_rules(const std::string& path, findings& f) {
    std::string bytes;
    try {
        bytes = read_whole_file(path, max_module_bytes);
    } catch (const host_error&) {
        return false;  // the loader names what is wrong with the file
    }
    const auto pe = parse_pe_file(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    if (!pe || !pe->is_i386_dll) return false;  // likewise

    if (pe->relocation_bytes == 0 || (pe->characteristics & IMAGE_FILE_RELOCS_STRIPPED))
        f.error("relocations", "no base relocations: the module loads only at its preferred address " +
                                   hex(pe->image_base, 8));
    if (!pe->relocation_problem.empty()) f.error("relocations", pe->relocation_problem);

    // A table doctored to hold thousands of entries gives a few lines, not
    // thousands.
    listed exports(f, "exports", "exports");
    if (!pe->export_problem.empty()) f.error("exports", pe->export_problem);
    for (const auto& e : pe->exports) {
        const std::string name = e.name.empty() ? "ordinal " + std::to_string(e.ordinal) : printable(e.name);
        if (e.name != "Linkage" && e.name != "ImportTable")
            exports.add("exports " + name + "; a module exports Linkage and ImportTable only");
        else if (e.in_code)
            exports.add(name + " is exported from code; it must be data");
    }
    exports.finish();

    listed imports(f, "imports", "imports");
    if (!pe->import_problem.empty()) f.error("imports", pe->import_problem);
    std::set<std::string> seen;
    for (const auto& dll : pe->imported_dlls)
        if (!system_dll(dll) && seen.insert(dll).second)
            imports.add("imports " + printable(dll) + ", which is not a system DLL" + compiler_runtime_advice(dll));
    imports.finish();

    const auto lists = mingw_constructor_lists(*pe);
    if (!lists) {
        f.warning("static-init", "cannot tell: the code sections share or overrun the file's data, as no "
                                 "linker lays them out");
    } else if (lists->size() == 2) {
        // The linker lays out the constructors' list before the destructors'.
        const auto& constructors = (*lists)[0];
        const auto& destructors = (*lists)[1];
        const std::size_t toolchain = !constructors.empty() && has_toolchain_frame_registration(*pe) ? 1 : 0;
        const auto names = symbol_names(*pe);
        if (constructors.size() > toolchain)
            f.error("static-init", listed_routines(constructors.size() - toolchain, "static constructor(s) run at load",
                                                   constructors, names));
        if (!destructors.empty())
            f.error("static-init", listed_routines(destructors.size(), "static destructor(s) run at unload",
                                                   destructors, names));
    } else {
        f.warning("static-init", "cannot tell: no constructor list of the mingw kind found (another toolchain "
                                 "keeps its own in .CRT$XC*, which the linked file does not name)");
    }
    return true;
}

}  // namespace gauge_host
