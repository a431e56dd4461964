// Why a module's imports keep it from loading, read from the files
// themselves: the system's loader says only "module not found".
#include "pe/pe_imports.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

#include "pe/pe_image.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// Whether the loader finds the library dll for a module in folder: beside
// that module (the search LOAD_WITH_ALTERED_SEARCH_PATH starts with), then
// already loaded or on the system's search path. Its file, when it has one.
bool library_found(const std::string& dll, const std::string& folder, std::string& file) {
    file.clear();
    if (const std::string beside = joined_path(folder, dll, '\\'); file_exists(beside)) {
        file = beside;
        return true;
    }
    const std::wstring name = widen(dll);
    if (GetModuleHandleW(name.c_str())) return true;
    wchar_t found[MAX_PATH];
    const DWORD n = SearchPathW(nullptr, name.c_str(), nullptr, MAX_PATH, found, nullptr);
    if (n == 0 || n >= MAX_PATH) return false;
    file = narrow(found);
    return true;
}

bool in_folder(const std::string& file, const std::wstring& folder) {
    const std::wstring wide = widen(file);
    return !folder.empty() && wide.size() > folder.size() &&
           CompareStringOrdinal(wide.c_str(), int(folder.size()), folder.c_str(), int(folder.size()), TRUE) ==
               CSTR_EQUAL;
}

}  // namespace

// Why the file's import table would lead the loader outside the file, or
// "": also when the file cannot be read or its sections are not all in
// it, which the loader refuses and says why.
std::string import_table_problem(const std::string& path) {
    std::string bytes;
    try {
        bytes = read_whole_file(path, 64u << 20);
    } catch (const host_error&) {
        return "";
    }
    const auto pe = parse_pe_file(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    if (!pe) return "";
    for (const pe_section& s : pe->sections)
        if (std::uint64_t(s.raw_offset) + s.raw_size > pe->bytes.size()) return "";
    return pe->import_problem;
}

// The library that makes the module at path fail to load with "module not
// found": "it imports A.dll, which is not found ..." or, a level further
// down, "it imports A.dll, which imports B.dll, which is not found ...".
// Empty when every library it imports is found. The system's own
// libraries are not followed.
std::string missing_import(const std::string& path) {
    const std::string full = narrow(full_path(path));
    const std::string folder = folder_of(full);
    wchar_t system[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    std::set<std::string> looked_at;
    std::function<std::string(const std::string&, int)> walk = [&](const std::string& file, int depth) {
        std::string bytes;
        try {
            bytes = read_whole_file(file, 64u << 20);
        } catch (const host_error&) {
            return std::string();
        }
        const auto pe = parse_pe_file(std::vector<unsigned char>(bytes.begin(), bytes.end()));
        if (!pe) return std::string();
        for (const std::string& dll : pe->imported_dlls) {
            if (dll.empty() || dll.rfind("api-ms-win-", 0) == 0 || dll.rfind("ext-ms-", 0) == 0) continue;
            std::string found;
            if (!library_found(dll, folder, found))
                return "it imports " + printable(dll) + ", which is not found beside it or on the DLL search path" +
                       compiler_runtime_advice(dll);
            if (found.empty() || depth == 4 || in_folder(found, windows) || in_folder(found, system) ||
                !looked_at.insert(found).second)
                continue;
            if (std::string below = walk(found, depth + 1); !below.empty())
                return "it imports " + printable(dll) + ", which" + below.substr(2);
        }
        return std::string();
    };
    return walk(full, 0);
}

std::string compiler_runtime_advice(const std::string& dll) {
    std::string name;
    for (const char c : dll) name += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    auto starts = [&](const char* lead) { return name.rfind(lead, 0) == 0; };
    auto numbered = [&](const char* lead) {  // msvcp140.dll, but never msvcrt.dll, a system DLL
        const std::size_t n = std::strlen(lead);
        return starts(lead) && name.size() > n && name[n] >= '0' && name[n] <= '9';
    };
    if (starts("libgcc_s_") || starts("libstdc++-") || starts("libwinpthread-"))
        return "; it is the compiler's own runtime: link the module with -static, so that it carries what it "
               "needs of it and imports system DLLs only";
    if (starts("vcruntime") || numbered("msvcp") || numbered("msvcr") || starts("concrt") || starts("ucrtbased"))
        return "; it is the compiler's own runtime: build the module with /MT (the static runtime), so that it "
               "imports system DLLs only";
    return "";
}

}  // namespace gauge_host
