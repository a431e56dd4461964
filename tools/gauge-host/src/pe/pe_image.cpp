/*
 * Reads a 32-bit PE module from its bytes without loading it. parse_pe_file checks the DOS and NT
 * headers, copies the section table and sorts it by address, then walks the export, import and
 * base-relocation tables into a pe_file. The three walks share one view, whose at() yields a
 * pointer only when both the section's raw data and the file hold the whole record. A table that
 * fails part way keeps what was read and gains a problem text. The sections must be filled and
 * sorted before any walk, since every RVA lookup goes through section_of.
 */
#include "pe/pe_image.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

namespace {

// Every sum over the file's numbers is done in 64 bits: a size or an
// address chosen to wrap must not send a reader back over what it read.
struct view {
    // A reference, so the table readers fill the pe_file through a const view.
    pe_file& pe;
    // Set by parse_pe_file once the NT signature and magic are checked; directory() reads through
    // it, so it must be set before any walk.
    const IMAGE_NT_HEADERS32* nt = nullptr;

    // A pointer into the file for an address of the loaded image, checked
    // against the section's raw data and the file's end.
    const unsigned char* at(std::uint64_t rva, std::size_t size = 1) const {
        // A base plus a scaled index summed in 64 bits can pass 32 bits: 0xFFFFFFF0 + 4 * 8 gives
        // 0x100000010, which is refused here instead of wrapping to 0x10.
        if (rva > 0xFFFFFFFFu) return nullptr;
        const pe_section* s = pe.section_of(std::uint32_t(rva));
        if (!s) return nullptr;
        // within is below the section's in-memory size, but raw_size may be smaller, and the bytes
        // past it are not in the file: with a section at 0x1000 and raw_size 0x200, RVA 0x1300
        // gives within 0x300 and is refused.
        const std::uint64_t within = rva - s->rva;
        if (within + size > s->raw_size) return nullptr;
        const std::uint64_t offset = std::uint64_t(s->raw_offset) + within;
        // raw_offset plus raw_size may itself run past the file's end, so the file's length is
        // checked apart from the section's.
        if (offset + size > pe.bytes.size()) return nullptr;
        return pe.bytes.data() + offset;
    }

    // At most max_string bytes: a name without its zero must not copy the
    // rest of the file once for every entry that points at it.
    static constexpr std::size_t max_string = 512;
    std::string string_at(std::uint32_t rva) const {
        const auto* p = at(rva);
        if (!p) return {};
        // The bytes from p to the file's end, capped at 512: a name starting on the file's last
        // byte with no zero gives a one-byte string.
        const std::size_t left = std::min<std::size_t>(std::size_t(pe.bytes.data() + pe.bytes.size() - p), max_string);
        const auto* stop = static_cast<const unsigned char*>(std::memchr(p, 0, left));
        return std::string(reinterpret_cast<const char*>(p), stop ? std::size_t(stop - p) : left);
    }

    const IMAGE_DATA_DIRECTORY& directory(unsigned index) const {
        // A zeroed directory whose VirtualAddress is 0, so callers skip a table the header does
        // not list.
        static const IMAGE_DATA_DIRECTORY none{};
        // Both bounds, because NumberOfRvaAndSizes comes from the file and may exceed the sixteen
        // entries the array holds.
        return index < nt->OptionalHeader.NumberOfRvaAndSizes && index < IMAGE_NUMBEROF_DIRECTORY_ENTRIES
                   ? nt->OptionalHeader.DataDirectory[index]
                   : none;
    }

    template <typename T>
    bool record(std::uint64_t rva, T& out) const {
        // Copied byte by byte, because a file offset need not be aligned for T.
        const auto* p = at(rva, sizeof(T));
        if (!p) return false;
        std::memcpy(&out, p, sizeof(T));
        return true;
    }
};

std::string more_than_limit(std::uint32_t count, const char* what) {
    return "the export table lists " + std::to_string(count) + " " + what + ", more than " +
           std::to_string(pe_max_entries) + " (the limit)";
}

// 24 bytes hold "0x", sixteen hex digits and the terminating zero.
std::string rva_text(std::uint64_t rva) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(rva));
    return buf;
}

// The stated counts are kept in pe_file, but at most pe_max_entries functions and names are
// walked. Only the first problem is recorded, and the exports read before a failure are kept.
void read_exports(const view& v) {
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    IMAGE_EXPORT_DIRECTORY exp;
    if (!dir.VirtualAddress || !v.record(dir.VirtualAddress, exp)) return;
    pe_file& pe = v.pe;
    pe.export_module_name = v.string_at(exp.Name);
    pe.ordinal_base = exp.Base;
    pe.export_functions = exp.NumberOfFunctions;
    pe.export_names = exp.NumberOfNames;
    // When both counts pass the limit, only the functions' count is reported.
    if (exp.NumberOfFunctions > pe_max_entries) pe.export_problem = more_than_limit(exp.NumberOfFunctions, "functions");
    else if (exp.NumberOfNames > pe_max_entries) pe.export_problem = more_than_limit(exp.NumberOfNames, "names");
    // NumberOfFunctions 100000, for instance, walks 65536 slots.
    const std::uint32_t functions = std::min<std::uint32_t>(exp.NumberOfFunctions, pe_max_entries);
    const std::uint32_t names = std::min<std::uint32_t>(exp.NumberOfNames, pe_max_entries);
    // Each name says which function it names: one pass over the names,
    // never every name against every function. Where two name the same
    // function, the last counts.
    std::vector<std::uint32_t> name_of(functions, 0);
    // Kept apart from name_of, so a name stored at RVA 0 still counts as a name.
    std::vector<bool> named(functions, false);
    for (std::uint32_t n = 0; n < names; ++n) {
        WORD ord = 0;
        DWORD name = 0;
        if (!v.record(std::uint64_t(exp.AddressOfNameOrdinals) + 2ull * n, ord) ||
            !v.record(std::uint64_t(exp.AddressOfNames) + 4ull * n, name)) {
            // An earlier limit message stays in place; this text is recorded only when
            // export_problem is still empty.
            if (pe.export_problem.empty())
                pe.export_problem = "the export table's name " + std::to_string(n + 1) + " of " +
                                    std::to_string(exp.NumberOfNames) + " lies outside the file's data";
            break;
        }
        // An ordinal index beyond the walked functions is dropped: with 3 functions, index 5 names
        // nothing.
        if (ord < functions) name_of[ord] = name, named[ord] = true;
    }
    for (std::uint32_t i = 0; i < functions; ++i) {
        DWORD rva = 0;
        if (!v.record(std::uint64_t(exp.AddressOfFunctions) + 4ull * i, rva)) {
            if (pe.export_problem.empty())
                pe.export_problem = "the export table's function " + std::to_string(i + 1) + " of " +
                                    std::to_string(exp.NumberOfFunctions) + " lies outside the file's data";
            break;
        }
        // An empty slot exports nothing, yet i still counts it, so later ordinals stay right: with
        // Base 1 and slot 2 empty, the exports carry ordinals 1, 2 and 4.
        if (!rva) continue;
        pe_export e{.name = {}, .ordinal = exp.Base + i, .rva = rva, .in_code = false};
        if (named[i]) e.name = v.string_at(name_of[i]);
        // in_code stays false when no section holds the address.
        if (const auto* s = pe.section_of(rva)) e.in_code = (s->characteristics & IMAGE_SCN_MEM_EXECUTE) != 0;
        pe.exports.push_back(std::move(e));
    }
}

// Every address the loader follows from the import table is checked
// against the file's data: a loader that trusts them crashes (Wine's does)
// where one that checks refuses the module.
void read_imports(const view& v) {
    // Walks the descriptors up to the one whose Name is 0, checking every library name and each
    // function entry in its list; the first failure ends the walk and sets import_problem.
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (!dir.VirtualAddress) return;
    std::string& problem = v.pe.import_problem;
    // In all: the descriptors and the functions they name.
    constexpr std::uint32_t max_functions = 1u << 20;
    std::uint32_t functions = 0;
    std::uint64_t rva = dir.VirtualAddress;
    for (std::uint32_t n = 0;; ++n, rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        const std::string entry = "the import table's entry " + std::to_string(n + 1);
        if (n == pe_max_entries) {
            problem = "the import table has no end entry within " + std::to_string(pe_max_entries) +
                      " entries (the limit)";
            return;
        }
        IMAGE_IMPORT_DESCRIPTOR d;
        if (!v.record(rva, d)) {
            problem = entry + " (at RVA " + rva_text(rva) + ") lies outside the file's data";
            return;
        }
        if (!d.Name) return;
        // Checked here because string_at returns an empty string for an address outside the data,
        // which would look like an empty name.
        if (!v.at(d.Name)) {
            problem = entry + " names its library at RVA " + rva_text(d.Name) + ", outside the file's data";
            return;
        }
        const std::string dll = v.string_at(d.Name);
        // The library is recorded before its function list is checked, so it stays listed even
        // when that list fails.
        v.pe.imported_dlls.push_back(dll);
        // With OriginalFirstThunk 0, the names are read from the FirstThunk list.
        const std::uint32_t names = d.OriginalFirstThunk ? d.OriginalFirstThunk : d.FirstThunk;
        if (!v.at(d.FirstThunk, 4) || !v.at(names, 4)) {
            problem = entry + " (" + dll + ") has its function list outside the file's data";
            return;
        }
        // The RVA is 64-bit, so stepping by 4 cannot wrap; the walk fails once it leaves the
        // section's raw data.
        for (std::uint64_t at = names;; at += 4) {
            DWORD thunk = 0;
            if (!v.record(at, thunk)) {
                problem = entry + " (" + dll + "): its function list has no end within the file's data";
                return;
            }
            if (!thunk) break;
            if (++functions > max_functions) {
                problem = "the import table names more than " + std::to_string(max_functions) +
                          " functions (the limit)";
                return;
            }
            // An entry with the ordinal flag carries no name address; a named one points at a
            // 2-byte hint and at least one name byte, hence 3 bytes.
            if (!(thunk & IMAGE_ORDINAL_FLAG32) && !v.at(thunk, 3)) {
                problem = entry + " (" + dll + ") names a function at RVA " + rva_text(thunk) +
                          ", outside the file's data";
                return;
            }
        }
    }
}

// relocation_bytes is recorded even when the table's address is 0 and nothing is walked.
void read_relocations(const view& v) {
    const auto& dir = v.directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    pe_file& pe = v.pe;
    pe.relocation_bytes = dir.Size;
    std::uint64_t at = dir.VirtualAddress;
    // Summed in 64 bits, so a VirtualAddress plus Size past 32 bits cannot wrap to a small end.
    const std::uint64_t end = at + dir.Size;
    // Each block moves on by at least 8 bytes, so the walk ends within the
    // table however its sizes are made.
    while (dir.VirtualAddress && at + 8 <= end) {
        IMAGE_BASE_RELOCATION block;
        if (!v.record(at, block)) {
            pe.relocation_problem = "the relocation block at RVA " + rva_text(at) + " lies outside the file's data";
            break;
        }
        if (block.SizeOfBlock == 0) break;  // padding after the last block
        // A block shorter than its own 8-byte header would not move the walk on; one running past
        // end would read beyond the table.
        if (block.SizeOfBlock < 8 || at + block.SizeOfBlock > end) {
            pe.relocation_problem = "the relocation block at RVA " + rva_text(at) + " is " +
                                    std::to_string(block.SizeOfBlock) + " bytes long; the table has " +
                                    std::to_string(end - at) + " bytes from there";
            break;
        }
        // Two-byte entries from offset 8; with SizeOfBlock 14 they lie at 8, 10 and 12.
        for (std::uint32_t k = 8; k + 2 <= block.SizeOfBlock; k += 2) {
            WORD entry = 0;
            if (!v.record(at + k, entry)) break;
            // The low 12 bits are the offset and the high 4 bits the type: block 0x2000 with entry
            // 0x3123 gives type 3 (HIGHLOW) and target 0x2123.
            const std::uint64_t target = std::uint64_t(block.VirtualAddress) + (entry & 0xFFF);
            if ((entry >> 12) == IMAGE_REL_BASED_HIGHLOW && target <= 0xFFFFFFFFu)
                pe.relocated.push_back(std::uint32_t(target));
        }
        // Rounded up to 4, so 14 advances by 16; since SizeOfBlock is at least 8, at always grows.
        at += (std::uint64_t(block.SizeOfBlock) + 3) & ~std::uint64_t(3);
    }
    // Sorting and dropping duplicates give the ascending, single-entry order that relocates'
    // binary search needs.
    std::sort(pe.relocated.begin(), pe.relocated.end());
    pe.relocated.erase(std::unique(pe.relocated.begin(), pe.relocated.end()), pe.relocated.end());
}

}  // namespace

// upper_bound finds the first section starting above rva, and the one before it is the only
// candidate. With sections at 0x1000 (size 0x500) and 0x2000, RVA 0x1800 picks 0x1000, and 0x800
// >= 0x500 gives null.
const pe_section* pe_file::section_of(std::uint32_t rva) const {
    auto it = std::upper_bound(sections.begin(), sections.end(), rva,
                               [](std::uint32_t r, const pe_section& s) { return r < s.rva; });
    if (it == sections.begin()) return nullptr;
    --it;
    return rva - it->rva < it->size ? &*it : nullptr;
}

// Correct only on the sorted list that read_relocations leaves.
bool pe_file::relocates(std::uint32_t rva) const {
    return std::binary_search(relocated.begin(), relocated.end(), rva);
}

std::optional<std::uint32_t> pe_file::word_at(std::uint32_t rva) const {
    const pe_section* s = section_of(rva);
    // rva - s->rva cannot underflow, since section_of returns only a section starting at or below
    // rva.
    if (!s || std::uint64_t(rva - s->rva) + 4 > s->raw_size) return std::nullopt;
    const std::uint64_t offset = std::uint64_t(s->raw_offset) + (rva - s->rva);
    if (offset + 4 > bytes.size()) return std::nullopt;
    std::uint32_t w;
    std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

// Reads the little-endian fields by hand from the first bytes of a file.
std::string pe_header_problem(const std::vector<unsigned char>& head) {
    auto u16 = [&](std::size_t at) { return unsigned(head[at] | (head[at + 1] << 8)); };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | (u16(at + 2) << 16)); };
    const std::string not_pe = "not a PE module (no Windows DLL header)";
    // Needing 64 bytes makes the e_lfanew word at 0x3C..0x3F readable.
    if (head.size() < 64 || head[0] != 'M' || head[1] != 'Z') return not_pe;
    const std::uint64_t pe = u32(0x3C);
    // 24 bytes past the signature's offset cover the 4-byte signature and the file header up to
    // Characteristics, which ends at +24.
    if (pe + 24 > head.size() || std::memcmp(head.data() + pe, "PE\0\0", 4) != 0) return not_pe;
    const unsigned machine = u16(std::size_t(pe) + 4), characteristics = u16(std::size_t(pe) + 22);
    // The machine is checked before the DLL flag, so a DLL for another machine gets the machine
    // message.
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
    // e_lfanew is signed; a negative offset is refused before it becomes a size_t.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return std::nullopt;
    if (std::size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > b.size()) return std::nullopt;
    view v{out, nullptr};
    v.nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(b.data() + dos->e_lfanew);
    if (v.nt->Signature != IMAGE_NT_SIGNATURE || v.nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC)
        return std::nullopt;
    // The section table follows the optional header at its stated size, which may differ from
    // sizeof.
    const std::size_t sections_at = std::size_t(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                    v.nt->FileHeader.SizeOfOptionalHeader;
    const unsigned section_count = v.nt->FileHeader.NumberOfSections;
    if (sections_at + section_count * sizeof(IMAGE_SECTION_HEADER) > b.size()) return std::nullopt;
    const auto* headers = reinterpret_cast<const IMAGE_SECTION_HEADER*>(b.data() + sections_at);

    out.machine = v.nt->FileHeader.Machine;
    out.characteristics = v.nt->FileHeader.Characteristics;
    out.dll_characteristics = v.nt->OptionalHeader.DllCharacteristics;
    out.image_base = v.nt->OptionalHeader.ImageBase;
    out.is_i386_dll = out.machine == IMAGE_FILE_MACHINE_I386 && (out.characteristics & IMAGE_FILE_DLL);
    for (unsigned i = 0; i < section_count; ++i) {
        const auto& s = headers[i];
        char name[IMAGE_SIZEOF_SHORT_NAME + 1] = {};
        std::memcpy(name, s.Name, IMAGE_SIZEOF_SHORT_NAME);
        // A VirtualSize of 0 falls back to SizeOfRawData as the in-memory size.
        out.sections.push_back({name, s.VirtualAddress, s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData,
                                s.Characteristics, s.PointerToRawData, s.SizeOfRawData});
    }
    // Must come before the walks, which look up RVAs through section_of; the stable sort keeps
    // header order for sections that start at the same address.
    std::stable_sort(out.sections.begin(), out.sections.end(),
                     [](const pe_section& a, const pe_section& b) { return a.rva < b.rva; });
    // Only the resource table's size is recorded; the table itself is not read.
    out.resource_bytes = v.directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).Size;
    read_exports(v);
    read_imports(v);
    read_relocations(v);
    return out;
}

std::optional<pe_file> read_pe_file(const std::string& path) {
    // Far more than any module; a file this large is not one to read whole.
    constexpr std::size_t max_module_bytes = 256u << 20;
    try {
        const std::string bytes = read_whole_file(path, max_module_bytes);
        return parse_pe_file(std::vector<unsigned char>(bytes.begin(), bytes.end()));
    } catch (const host_error&) {
        return std::nullopt;
    }
}

}  // namespace gauge_host
