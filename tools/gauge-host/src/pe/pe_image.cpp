#include "pe_image.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace gauge_host {

namespace {

struct view {
    pe_file& pe;
    const IMAGE_NT_HEADERS32* nt = nullptr;
    const IMAGE_SECTION_HEADER* sections = nullptr;
    unsigned section_count = 0;

    const IMAGE_SECTION_HEADER* header_of(std::uint32_t rva) const {
        for (unsigned i = 0; i < section_count; ++i) {
            const auto& s = sections[i];
            const std::uint32_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
            if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size) return &s;
        }
        return nullptr;
    }

    // A pointer into the file for an address of the loaded image, checked
    // against the section's raw data and the file's end.
    const unsigned char* at(std::uint32_t rva, std::size_t size = 1) const {
        const auto* s = header_of(rva);
        if (!s) return nullptr;
        const std::uint64_t within = rva - s->VirtualAddress;
        if (within + size > s->SizeOfRawData) return nullptr;
        const std::uint64_t offset = std::uint64_t(s->PointerToRawData) + within;
        if (offset + size > pe.bytes.size()) return nullptr;
        return pe.bytes.data() + offset;
    }

    std::string string_at(std::uint32_t rva) const {
        const auto* p = at(rva);
        if (!p) return {};
        const auto* end = pe.bytes.data() + pe.bytes.size();
        const auto* stop = static_cast<const unsigned char*>(std::memchr(p, 0, std::size_t(end - p)));
        return std::string(reinterpret_cast<const char*>(p), std::size_t((stop ? stop : end) - p));
    }

    const IMAGE_DATA_DIRECTORY& directory(unsigned index) const {
        static const IMAGE_DATA_DIRECTORY none{};
        return index < nt->OptionalHeader.NumberOfRvaAndSizes ? nt->OptionalHeader.DataDirectory[index] : none;
    }

    template <typename T>
    bool record(std::uint32_t rva, T& out) const {
        const auto* p = at(rva, sizeof(T));
        if (!p) return false;
        std::memcpy(&out, p, sizeof(T));
        return true;
    }
};

// Export and import tables are walked at most this far: a broken count
// must not keep a tool busy.
constexpr std::uint32_t max_entries = 65536;

void read_exports(const view& v) {
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    IMAGE_EXPORT_DIRECTORY exp;
    if (!dir.VirtualAddress || !v.record(dir.VirtualAddress, exp)) return;
    v.pe.export_module_name = v.string_at(exp.Name);
    v.pe.ordinal_base = exp.Base;
    const std::uint32_t functions = std::min<std::uint32_t>(exp.NumberOfFunctions, max_entries);
    const std::uint32_t names = std::min<std::uint32_t>(exp.NumberOfNames, max_entries);
    for (std::uint32_t i = 0; i < functions; ++i) {
        DWORD rva = 0;
        if (!v.record(exp.AddressOfFunctions + 4 * i, rva) || !rva) continue;
        pe_export e{.name = {}, .ordinal = exp.Base + i, .rva = rva, .in_code = false};
        if (const auto* s = v.header_of(rva)) e.in_code = (s->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
        for (std::uint32_t n = 0; n < names; ++n) {
            WORD ord = 0;
            DWORD name = 0;
            if (v.record(exp.AddressOfNameOrdinals + 2 * n, ord) && v.record(exp.AddressOfNames + 4 * n, name) &&
                ord == i)
                e.name = v.string_at(name);
        }
        v.pe.exports.push_back(e);
    }
}

void read_imports(const view& v) {
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir.VirtualAddress) return;
    std::uint32_t rva = dir.VirtualAddress;
    for (std::uint32_t n = 0; n < max_entries; ++n, rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR d;
        if (!v.record(rva, d) || !d.Name) break;
        v.pe.imported_dlls.push_back(v.string_at(d.Name));
    }
}

void read_relocations(const view& v) {
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    v.pe.relocation_bytes = dir.Size;
    std::uint32_t at = dir.VirtualAddress;
    const std::uint64_t end = std::uint64_t(dir.VirtualAddress) + dir.Size;
    while (at + 8 <= end) {
        IMAGE_BASE_RELOCATION block;
        if (!v.record(at, block) || block.SizeOfBlock < 8 || at + block.SizeOfBlock > end) break;
        for (std::uint32_t k = 8; k + 2 <= block.SizeOfBlock; k += 2) {
            WORD entry = 0;
            if (!v.record(at + k, entry)) break;
            if ((entry >> 12) == IMAGE_REL_BASED_HIGHLOW) v.pe.relocated.insert(block.VirtualAddress + (entry & 0xFFF));
        }
        at += (block.SizeOfBlock + 3) & ~3u;
    }
}

}  // namespace

const pe_section* pe_file::section_of(std::uint32_t rva) const {
    for (const auto& s : sections)
        if (rva >= s.rva && rva - s.rva < s.size) return &s;
    return nullptr;
}

std::optional<std::uint32_t> pe_file::word_at(std::uint32_t rva) const {
    const pe_section* s = section_of(rva);
    if (!s || std::uint64_t(rva - s->rva) + 4 > s->raw_size) return std::nullopt;
    const std::uint64_t offset = std::uint64_t(s->raw_offset) + (rva - s->rva);
    if (offset + 4 > bytes.size()) return std::nullopt;
    std::uint32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

std::string pe_header_problem(const std::vector<unsigned char>& head) {
    auto u16 = [&](std::size_t at) { return unsigned(head[at] | (head[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | (u16(at + 2) << 16)); };
    const std::string not_pe = "not a PE module (no Windows DLL header)";
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return not_pe;
    const std::uint64_t pe = u32(0x3C);
    if (pe + 24 > head.size() || std::memcmp(head.data() + pe, "PE\0\0", 4) != 0) return not_pe;
    const unsigned machine = u16(std::size_t(pe) + 4), characteristics = u16(std::size_t(pe) + 22);
    if (machine != IMAGE_FILE_MACHINE_I386) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "a PE module for machine 0x%04X, not 32-bit x86 (0x014C)", machine);
        return buf;
    }
    if (!(characteristics & IMAGE_FILE_DLL)) return "a program, not a DLL module";
    return {};
}

std::optional<pe_file> parse_pe_file(std::vector<unsigned char> bytes) {
    pe_file out;
    out.bytes = std::move(bytes);
    const auto& b = out.bytes;
    if (b.size() < sizeof(IMAGE_DOS_HEADER)) return std::nullopt;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(b.data());
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return std::nullopt;
    if (std::size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > b.size()) return std::nullopt;
    view v{out};
    v.nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(b.data() + dos->e_lfanew);
    if (v.nt->Signature != IMAGE_NT_SIGNATURE || v.nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return std::nullopt;
    const std::size_t sections_at = std::size_t(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                    v.nt->FileHeader.SizeOfOptionalHeader;
    v.section_count = v.nt->FileHeader.NumberOfSections;
    if (sections_at + v.section_count * sizeof(IMAGE_SECTION_HEADER) > b.size()) return std::nullopt;
    v.sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(b.data() + sections_at);

    out.machine = v.nt->FileHeader.Machine;
    out.characteristics = v.nt->FileHeader.Characteristics;
    out.dll_characteristics = v.nt->OptionalHeader.DllCharacteristics;
    out.image_base = v.nt->OptionalHeader.ImageBase;
    out.is_i386_dll = out.machine == IMAGE_FILE_MACHINE_I386 && (out.characteristics & IMAGE_FILE_DLL);
    for (unsigned i = 0; i < v.section_count; ++i) {
        const auto& s = v.sections[i];
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, s.Name, IMAGE_SIZEOF_SHORT_NAME);
        out.sections.push_back({name, s.VirtualAddress, s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData,
                                s.Characteristics, s.PointerToRawData, s.SizeOfRawData});
    }
    out.resource_bytes = v.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).Size;
    read_exports(v);
    read_imports(v);
    read_relocations(v);
    return out;
}

std::optional<pe_file> read_pe_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return parse_pe_file(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace gauge_host
