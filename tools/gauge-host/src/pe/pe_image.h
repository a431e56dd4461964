// A PE module read from its file on disk, the way a tool reads it, without
// the loader: headers, sections, exports, imports and base relocations.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gauge_host {

// Export and import tables are read at most this far: a broken count must
// not keep a tool busy.
inline constexpr std::uint32_t pe_max_entries = 65536;

struct pe_export {
    std::string name;  // empty for an export by ordinal only
    std::uint32_t ordinal;
    std::uint32_t rva;
    bool in_code;  // the address lies in an executable section
};

struct pe_section {
    std::string name;
    std::uint32_t rva = 0;
    std::uint32_t size = 0;  // in memory
    std::uint32_t characteristics = 0;
    std::uint32_t raw_offset = 0;  // in the file
    std::uint32_t raw_size = 0;
};

struct pe_file {
    std::uint16_t machine = 0;
    bool is_i386_dll = false;
    std::uint32_t characteristics = 0;
    std::uint16_t dll_characteristics = 0;
    std::uint32_t image_base = 0;
    std::vector<pe_section> sections;
    std::string export_module_name;
    std::uint32_t ordinal_base = 0;
    std::vector<pe_export> exports;
    // The export table's counts as the file states them.
    std::uint32_t export_functions = 0, export_names = 0;
    std::vector<std::string> imported_dlls;
    std::uint32_t relocation_bytes = 0;
    std::uint32_t resource_bytes = 0;
    // Where the loader patches an absolute address (HIGHLOW), by RVA,
    // ascending and each once.
    std::vector<std::uint32_t> relocated;
    // Why a table could not be read whole, "" when it could: what was read
    // before the fault is kept.
    std::string export_problem, import_problem, relocation_problem;
    // The file's bytes, for reading what lies at an RVA.
    std::vector<unsigned char> bytes;

    // Sections are kept in address order; the loader refuses a file whose
    // sections overlap, and so the first that starts at or below an RVA is
    // the only one that can hold it.
    const pe_section* section_of(std::uint32_t rva) const;
    bool relocates(std::uint32_t rva) const;
    // The 32-bit word stored at rva, or nothing outside the file's data.
    std::optional<std::uint32_t> word_at(std::uint32_t rva) const;
};

// Why the file's header is not that of a 32-bit x86 DLL, to follow
// "FILE: "; empty when it is. Reads only the headers.
std::string pe_header_problem(const std::vector<unsigned char>& head);

// Nothing when the bytes are not a PE image.
std::optional<pe_file> parse_pe_file(std::vector<unsigned char> bytes);
// The same from a file named in the ANSI code page; nothing when it cannot
// be read.
std::optional<pe_file> read_pe_file(const std::string& path);

}  // namespace gauge_host
