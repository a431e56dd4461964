// Loading: the file, the library, the module's records read into the
// snapshot and checked, and the start and end of the gauge's life.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "module/host.h"
#include "module/host_binding.h"
#include "pe/pe_image.h"
#include "pe/pe_imports.h"
#include "support/display.h"
#include "support/errors.h"
#include "support/numbers.h"
#include "system/file_access.h"
#include "system/private_copy.h"

namespace gauge_host {

namespace {

bool gauge_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// The file name without folders and without its last extension.
std::string file_stem(const std::string& path) {
    const std::string name = file_name_of(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The address of what the loaded module exports by name, as GetProcAddress
// finds it, but reading the image's export table only where it can be
// read and only within the image: the system's own lookup trusts the
// table's counts and crashes on a doctored one. Null when not exported.
void* find_export(HMODULE module, const char* name) {
    const readability_scope one_pass;
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    if (!read_record(module, dos) || dos.e_lfanew < 0 ||
        !read_record(reinterpret_cast<const void*>(base + std::uint32_t(dos.e_lfanew)), nt) ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT)
        return nullptr;
    const std::uint64_t image_size = nt.OptionalHeader.SizeOfImage;
    // rva .. rva + size within the image, as an address.
    auto in_image = [&](std::uint64_t rva, std::uint64_t size) -> const void* {
        return rva + size <= image_size ? reinterpret_cast<const void*>(base + std::uintptr_t(rva)) : nullptr;
    };
    const IMAGE_DATA_DIRECTORY dir = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    IMAGE_EXPORT_DIRECTORY exp;
    if (!dir.VirtualAddress || !read_record(in_image(dir.VirtualAddress, sizeof exp), exp)) return nullptr;
    const std::uint32_t names = std::min<std::uint32_t>(exp.NumberOfNames, pe_max_entries);
    const std::string wanted = name;
    for (std::uint32_t n = 0; n < names; ++n) {
        DWORD name_rva = 0;
        if (!read_record(in_image(std::uint64_t(exp.AddressOfNames) + 4ull * n, 4), name_rva)) return nullptr;
        const void* at = in_image(name_rva, wanted.size() + 1);
        if (!at || !holds_string(static_cast<const char*>(at), wanted)) continue;
        WORD ordinal = 0;
        DWORD rva = 0;
        if (!read_record(in_image(std::uint64_t(exp.AddressOfNameOrdinals) + 2ull * n, 2), ordinal) ||
            ordinal >= exp.NumberOfFunctions ||
            !read_record(in_image(std::uint64_t(exp.AddressOfFunctions) + 4ull * ordinal, 4), rva) || !rva)
            return nullptr;
        return const_cast<void*>(in_image(rva, 1));
    }
    return nullptr;
}

}  // namespace

module_host::module_host(const std::string& path, load_options options)
    : path_(path), shown_path_(printable(path)), options_(options) {
    if (options_.collect) {
        findings_ = options_.collect;
    } else {
        own_findings_ = std::make_unique<findings>(shown_path_, false);
        findings_ = own_findings_.get();
    }
    check_file();
    load_library();
    try {
        find_records();
        walk_elements();
        load_bitmaps();
        work_out_size();
        check_boxes();
        read_mouse_list();
        check_mouse_list();
        work_out_calibration();
        if (!options_.collect) start();
    } catch (...) {
        // No destructor runs for a constructor that throws: the library,
        // its user count and the private copy go here.
        unload();
        throw;
    }
}

const PANELS& module_host::panels() const { return host_panels(); }

void module_host::bind_panels() {
    // Bind the host's table into every entry this host knows.
    for (IMPORT_ENTRY* entry = &imports_->panels; entry->id != 0; ++entry)
        if (entry->id == IMPORT_ID_PANELS && !put_value(entry->ptr, static_cast<void*>(const_cast<PANELS*>(&host_panels()))))
            fault("its ImportTable is read-only; the host cannot write its tables there");
}

void module_host::start() {
    bind_panels();
    const calling_into answering(this);
    // Counted as a user from here, so that unload() gives the count back
    // whatever module_init does.
    const bool first_user = add_module_user(handle_) == 1;
    initialised_ = true;
    if (first_user && linkage_.module_init) {
        const module_call init("module_init");
        call_module(reinterpret_cast<const void*>(linkage_.module_init), {}, false);
        recheck();
    }
    gauge_alive_ = true;
    for (SINT32 code = PANEL_SERVICE_PRE_QUERY; code <= PANEL_SERVICE_POST_INITIALIZE; ++code) service(code);
}

module_host::~module_host() { unload(); }

void module_host::unload() noexcept {
    if (!handle_) return;
    const calling_into answering(this);
    try {
        if (gauge_alive_ && !faulted_) {
            gauge_alive_ = false;
            service(PANEL_SERVICE_PRE_KILL);
            service(PANEL_SERVICE_POST_KILL);
        }
        const bool last_user = initialised_ && remove_module_user(handle_) == 0;
        if (last_user && !faulted_ && linkage_.module_deinit) {
            initialised_ = false;
            set_call_context("module_deinit");
            call_module(reinterpret_cast<const void*>(linkage_.module_deinit), {}, false);
        }
    } catch (...) {
        // Already reported by the call that broke the rule, or ending
        // because of another error: the module is released all the same.
    }
    gauge_alive_ = initialised_ = false;
    for (auto& e : elements_) e.renderer.reset();
    set_call_context("DllMain");
    FreeLibrary(handle_);
    handle_ = nullptr;
    if (options_.private_copy) remove_private_copy(loaded_path_);
    set_call_context("");
}

void module_host::check_file() {
    std::string start;
    try {
        start = read_file_start(path_, 4096);
    } catch (const file_error& e) {
        findings_->fatal("file", e.reason);
    }
    const std::vector<unsigned char> head(start.begin(), start.end());
    if (const std::string problem = pe_header_problem(head); !problem.empty()) findings_->fatal("file", problem);
}

void module_host::load_library() {
    // No dialog boxes: a module that cannot load is a message, not a wait.
    const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    loaded_path_ = options_.private_copy ? make_private_copy(path_) : path_;
    // The loader follows the import table's addresses as the file gives
    // them, and Wine's crashes on one that points outside the file.
    if (const std::string problem = import_table_problem(loaded_path_); !problem.empty()) {
        SetErrorMode(old_mode);
        if (options_.private_copy) remove_private_copy(loaded_path_);
        findings_->fatal("file", "cannot be loaded: " + printable(problem));
    }
    DWORD error = 0;
    std::string entry_crash;
    {
        // check reports a crashing entry point as this module's finding
        // and goes on with the next module.
        std::optional<entry_point_crash_scope> leave_to_loader;
        if (options_.collect && !options_.entry_crash_ends_process) leave_to_loader.emplace();
        const module_call entry_point("DllMain");
        // A full path: never the search order, whatever the name.
        handle_ = LoadLibraryExW(library_path(loaded_path_).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        error = GetLastError();
        if (leave_to_loader) entry_crash = leave_to_loader->crash();
    }
    SetErrorMode(old_mode);
    if (!handle_) {
        std::string why = windows_message(error, shown_path_);
        if (!entry_crash.empty()) why = "DllMain crashed (" + entry_crash + ")";
        else if (error == ERROR_MOD_NOT_FOUND)
            if (const std::string chain = missing_import(loaded_path_); !chain.empty())
                why = chain + " (Windows error " + std::to_string(error) + ")";
        if (options_.private_copy) remove_private_copy(loaded_path_);
        findings_->fatal("file", "cannot be loaded: " + why);
    }
}

void module_host::find_records() {
    linkage_address_ = static_cast<GAUGESLINKAGE*>(find_export(handle_, "Linkage"));
    imports_ = static_cast<GAUGESIMPORT*>(find_export(handle_, "ImportTable"));
    if (!linkage_address_) findings_->fatal("exports", "does not export Linkage");
    if (!imports_) findings_->fatal("exports", "does not export ImportTable");
    if (!read_record(linkage_address_, linkage_)) findings_->fatal("linkage", "Linkage cannot be read");
    if (linkage_.module_version != LINK_VERSION)
        findings_->error("linkage", "link version " + hex(linkage_.module_version, 4) + ", this host needs " +
                                        hex(LINK_VERSION, 4) + " (LINK_VERSION)");
    std::size_t n = 0;
    for (const IMPORT_ENTRY* entry = &imports_->panels;; ++entry, ++n) {
        if (n == max_imports)
            findings_->fatal("import-table",
                             "ImportTable has more than " + std::to_string(max_imports) + " entries (the limit)");
        if (!readable(entry, sizeof *entry)) findings_->fatal("import-table", "ImportTable has no end entry (id 0)");
        if (entry->id == 0) break;
        if (!writable(entry, sizeof *entry))
            findings_->fatal("import-table", "ImportTable entry " + std::to_string(n + 1) +
                                                 " is read-only; the host writes its tables there");
    }
    // The null-ended list of gauge headers, read once with each gauge's
    // name: a module may hold several gauges, and this host drives the one
    // it was asked for.
    GAUGEHDR* const* list = linkage_address_->gauge_header_ptr;
    for (gauge_count_ = 0;; ++gauge_count_) {
        GAUGEHDR* entry = nullptr;
        const std::string at = "gauge header list entry " + std::to_string(gauge_count_ + 1);
        if (gauge_count_ == max_gauges)
            findings_->fatal("linkage", "the gauge header list has more than " + std::to_string(max_gauges) +
                                            " gauges (the limit)");
        if (!read_record(list + gauge_count_, entry))
            findings_->fatal("linkage", "the gauge header list is not ended by a null pointer within " +
                                            std::to_string(gauge_count_) + " entries");
        if (!entry) break;
        GAUGEHDR header{};
        if (!read_record(entry, header))
            findings_->fatal("linkage", at + " cannot be read; is the list ended by a null pointer?");
        for (std::size_t k = 0; k < gauge_count_; ++k)
            if (gauge_list_[k] == entry)
                findings_->fatal("linkage", at + " names gauge header " + std::to_string(k + 1) +
                                                " again; is the list ended by a null pointer?");
        gauge_list_.push_back(entry);
        gauge_names_.push_back(header.gauge_name ? read_string(header.gauge_name, max_name).value_or("") : "");
        if (gauge_count_ == options_.gauge) gauge_address_ = entry;
    }
    if (gauge_count_ == 0) findings_->fatal("linkage", "Linkage names no gauge header");
    if (!gauge_address_)
        findings_->fatal("linkage", "Linkage lists " + std::to_string(gauge_count_) + " gauges, not a gauge " +
                                        std::to_string(options_.gauge + 1));
    if (!read_record(gauge_address_, gauge_)) findings_->fatal("gauge-header", "gauge header cannot be read");
    if (gauge_.gauge_header_version != GAUGE_HEADER_VERSION)
        findings_->fatal("gauge-header", "gauge header version " + std::to_string(gauge_.gauge_header_version) +
                                             ", this host needs " + std::to_string(GAUGE_HEADER_VERSION) +
                                             " (GAUGE_HEADER_VERSION)");
    if (gauge_.gauge_name) {
        const auto name = read_string(gauge_.gauge_name, max_name);
        if (!name) {
            findings_->error("gauge-name", "gauge name cannot be read");
        } else {
            gauge_name_ = *name;
            if (name->empty() || !std::all_of(name->begin(), name->end(), gauge_name_char))
                findings_->error("gauge-name", "gauge name \"" + printable(*name) +
                                                   "\" is not a name (letters, digits, _ - .)");
            else if (gauge_count_ == 1 && _stricmp(name->c_str(), file_stem(path_).c_str()) != 0)
                findings_->warning("gauge-name", "gauge name \"" + *name + "\" is not the file name \"" +
                                                     printable(file_stem(path_)) + "\"");
        }
    } else {
        findings_->error("gauge-name", "the gauge has no name");
    }
}

}  // namespace gauge_host
