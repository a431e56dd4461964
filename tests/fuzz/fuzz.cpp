// A standing fuzz campaign for gauge-host: mutants of our three modules
// and of small fixture modules (bits and bytes flipped in the PE headers,
// the section table, the export, import, relocation and resource tables
// and the records; counts and sizes set to 0, 1, huge and negative;
// pointers turned to other sections and out of the image), each run
// through check, inspect and render. Every run must end within its time
// with a status from the README's table and one message; anything else
// is a fault of the host, listed with the mutant's edits so that it can
// be replayed and kept as a regression case.
//
// Seeded and reproducible: mutant N of seed S is the same on every
// machine (a PRNG of our own, no library distributions).
//
// usage: gauge-host-fuzz PROGRAM WORK_DIR [options] MODULE...
//   --seed S        the campaign's seed (1 by default)
//   --count N       how many mutants (100 by default)
//   --jobs J        mutants run at once (the machine's processors)
//   --commands LIST which commands each mutant runs: all (check, inspect
//                   and render), or one, which takes turns
//   --timeout MS    the callback timeout handed to gauge-host (1000)
//   --limit MS      how long one run may take before it counts as hung
//                   (20000)
//   --replay FILE   also run each mutant described in FILE, one a line:
//                   MODULE_FILE_NAME @OFFSET=HEXBYTES ...  (# comments)
//   --only-replay   run the replayed mutants alone
//   --list          a line for every run: its status, command, mutant and
//                   the host's last line on standard error
// Exit status: 0 when every run ended as the README says, 1 when any did
// not, 2 for a misused command line.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// splitmix64: the same numbers everywhere.
struct prng {
    // The whole generator state; each call adds a fixed constant to it, so the sequence depends
    // only on the starting value.
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Reduces a 64-bit output to the range 0 to n-1 by remainder; an n of 0 gives 0 instead of a
    // division by zero.
    std::uint32_t below(std::uint32_t n) { return n ? std::uint32_t(next() % n) : 0; }
};

std::string read_file(const std::string& path) {
    // An unreadable path yields an empty string, which load_base then rejects for being under
    // 0x200 bytes.
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(f);
}

std::string base_name(const std::string& path) {
    // Both separators are accepted, so "dir/a.gau" and "dir\\a.gau" both give "a.gau".
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::uint32_t u32(const std::string& b, std::size_t at) {
    // Little-endian reads done by memcpy; a read that would run past the end returns 0 without
    // touching memory, which keeps header parsing bounded on short files.
    std::uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t u16(const std::string& b, std::size_t at) {
    std::uint16_t v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
}

// A part of the file worth aiming at, by file offset.
struct region {
    std::string name;
    std::size_t start = 0, size = 0;
};

// One section header's name, RVA and virtual size, plus the offset and size of its raw data in the
// file.
struct section {
    std::string name;
    std::uint32_t rva = 0, virtual_size = 0, raw = 0, raw_size = 0;
};

// What the mutator knows of one base module.
struct base_module {
    std::string path, name, bytes;
    std::uint32_t image_base = 0, image_size = 0;
    std::vector<section> sections;
    std::vector<region> regions;
    std::vector<std::size_t> pointers;  // file offsets of words that point into the image

    // Maps an RVA to a file offset through the section whose raw data holds it. Example: rva
    // 0x2010 in a section with rva 0x2000, raw 0x600 and raw_size 0x200 gives 0x610; an RVA in the
    // headers or past a section's raw_size gives npos.
    std::size_t offset_of(std::uint32_t rva) const {
        for (const auto& s : sections)
            if (rva >= s.rva && rva - s.rva < s.raw_size) return s.raw + (rva - s.rva);
        return std::string::npos;
    }
};

bool load_base(const std::string& path, base_module& m) {
    m.path = path, m.name = base_name(path), m.bytes = read_file(path);
    const std::string& b = m.bytes;
    // Rejects files under 0x200 bytes or without the "MZ" signature before anything else is read.
    if (b.size() < 0x200 || b[0] != 'M' || b[1] != 'Z') return false;
    // e_lfanew at 0x3C gives the PE signature's offset; 0xF8 bytes cover the signature, the file
    // header and a PE32 optional header, so the fixed-offset reads below stay inside the file.
    const std::size_t pe = u32(b, 0x3C);
    if (pe + 0xF8 > b.size()) return false;
    const std::size_t file_header = pe + 4, optional = pe + 24;
    // NumberOfSections and SizeOfOptionalHeader from the file header; the section table starts
    // wherever the declared optional-header size puts it.
    const unsigned sections = u16(b, file_header + 2), optional_size = u16(b, file_header + 16);
    m.image_base = u32(b, optional + 28);
    m.image_size = u32(b, optional + 56);
    const std::size_t table = optional + optional_size;
    // The headers region runs from offset 0 to the start of the section table, clamped to the file
    // size.
    m.regions.push_back({"DOS and PE headers", 0, std::min<std::size_t>(table, b.size())});
    // 40 bytes per section header, as many headers as the file header declares.
    m.regions.push_back({"section table", table, 40u * sections});
    // Only section headers that fit wholly inside the file are read.
    for (unsigned i = 0; i < sections && table + 40 * (i + 1) <= b.size(); ++i) {
        const std::size_t at = table + 40 * i;
        section s;
        // A section name takes up to 8 bytes and has no terminator when all 8 are used, hence
        // strnlen.
        s.name = std::string(b.data() + at, strnlen(b.data() + at, 8));
        s.virtual_size = u32(b, at + 8), s.rva = u32(b, at + 12), s.raw_size = u32(b, at + 16), s.raw = u32(b, at + 20);
        m.sections.push_back(s);
    }
    // Data-directory indices 0, 1, 2 and 5 are aimed at; the null entries skip indices 3 and 4.
    const char* directory_names[] = {"export table", "import table", "resources", nullptr, nullptr,
                                     "relocations"};
    for (unsigned d = 0; d < 6; ++d) {
        if (!directory_names[d]) continue;
        // The directory array starts 96 bytes into a PE32 optional header, with 8 bytes per entry:
        // an RVA, then a size.
        const std::uint32_t rva = u32(b, optional + 96 + 8 * d), size = u32(b, optional + 96 + 8 * d + 4);
        const std::size_t at = m.offset_of(rva);
        // A directory is kept only when its RVA maps into some section's raw data, and its length
        // is clamped to the end of the file.
        if (rva && at != std::string::npos) m.regions.push_back({directory_names[d], at, std::min<std::size_t>(size, b.size() - at)});
    }
    for (const auto& s : m.sections) {
        if (s.name != ".data" && s.name != ".rdata") continue;
        // The span ends at the smaller of raw_size and virtual_size (raw_size when virtual_size is
        // 0), clamped to the file, so trailing file padding is left out.
        const std::size_t end = std::min<std::size_t>(std::size_t(s.raw) + std::min(s.raw_size, s.virtual_size ? s.virtual_size : s.raw_size), b.size());
        if (s.raw >= end) continue;
        m.regions.push_back({"records (" + s.name + ")", s.raw, end - s.raw});
        // Each 4-byte word stepped from the raw start is taken as an absolute pointer when its
        // value runs from image_base + 0x1000 up to the image end. Example: with base 0x10000000
        // and size 0x8000, 0x10001234 counts and 0x10000800 does not.
        for (std::size_t at = s.raw; at + 4 <= end; at += 4) {
            const std::uint32_t v = u32(b, at);
            if (v >= m.image_base + 0x1000 && v < m.image_base + m.image_size) m.pointers.push_back(at);
        }
    }
    return true;
}

// One mutant: byte edits on a base module.
struct edit {
    // The file offset of the first byte to overwrite; bytes holds the new values.
    std::size_t at;
    std::string bytes;
};

struct mutant {
    // An index into the base modules given on the command line.
    std::size_t base = 0;
    std::vector<edit> edits;
    std::string what;  // how it was made, for people
    bool replayed = false;  // a regression case: through every command
};

// Two upper-case hex digits per byte, high nibble first, the form the replay parser reads back.
std::string hex_bytes(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) s += digits[c >> 4], s += digits[c & 15];
    return s;
}

// Writes a mutant in the replay-file form "NAME @0xOFF=HEX ...", so a reported fault can be pasted
// into a --replay file; the parser reads the offset with base 0, which accepts the 0x prefix.
std::string describe_edits(const base_module& m, const std::vector<edit>& edits) {
    std::string s = m.name;
    char buf[32];
    for (const auto& e : edits) {
        std::snprintf(buf, sizeof buf, " @0x%zX=", e.at);
        s += buf + hex_bytes(e.bytes);
    }
    return s;
}

// The four bytes of v in memory order, little-endian on Windows, for overwriting a 32-bit field.
std::string word(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Values a count or a size is set to.
std::uint32_t extreme(prng& r) {
    static const std::uint32_t values[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF,
                                           0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 0x40000000, 4096, 16384, 65536};
    return values[r.below(sizeof values / sizeof *values)];
}

mutant make_mutant(const std::vector<base_module>& bases, std::uint64_t seed, std::uint64_t index) {
    // Mixes seed and index into the starting state and throws away the first output, so a mutant
    // depends only on the seed and its index and can be remade alone, in any order.
    prng r{seed * 0x100000001B3ull ^ (index + 1) * 0xD6E8FEB86659FD93ull};
    r.next();
    mutant out;
    out.base = r.below(std::uint32_t(bases.size()));
    const base_module& m = bases[out.base];
    // One to three edits, each aimed at a region chosen on its own.
    const unsigned count = 1 + r.below(3);
    for (unsigned k = 0; k < count; ++k) {
        const region& g = m.regions[r.below(std::uint32_t(m.regions.size()))];
        // A zero-length region adds no edit in this round, and the round's description is skipped
        // too.
        if (!g.size) continue;
        const std::size_t at = g.start + r.below(std::uint32_t(g.size));
        // A word-aligned offset, which may begin up to 3 bytes before the region and is pulled
        // back so that four bytes still fit in the file; e.g. 0x1237 gives 0x1234.
        const std::size_t aligned = std::min(at & ~std::size_t(3), m.bytes.size() >= 4 ? m.bytes.size() - 4 : 0);
        std::string how;
        switch (r.below(5)) {
        case 0: {  // one bit
            const unsigned bit = r.below(8);
            // Flips a single bit of the base module's byte at that offset.
            out.edits.push_back({at, std::string(1, char(m.bytes[at] ^ (1 << bit)))});
            how = "bit " + std::to_string(bit) + " flipped";
            break;
        }
        case 1:  // one byte
            out.edits.push_back({at, std::string(1, char(r.below(256)))});
            how = "byte set";
            break;
        case 2: {  // a count or size
            out.edits.push_back({aligned, word(extreme(r))});
            how = "word set to an extreme";
            break;
        }
        case 3: {  // a 16-bit count
            const std::uint32_t v = extreme(r);
            // Only the low two bytes of the extreme value are written, so 0x10000 becomes 0 and
            // 0xFFFFFFFE becomes 0xFFFE.
            out.edits.push_back({aligned, std::string(reinterpret_cast<const char*>(&v), 2)});
            how = "half-word set to an extreme";
            break;
        }
        default: {  // a pointer elsewhere
            // When the base has no pointer words, this round adds no edit and no text to what.
            if (m.pointers.empty()) continue;
            const std::size_t p = m.pointers[r.below(std::uint32_t(m.pointers.size()))];
            std::uint32_t to;
            if (r.below(2) && !m.sections.empty()) {
                const section& s = m.sections[r.below(std::uint32_t(m.sections.size()))];
                // A 4-byte-aligned absolute address inside a randomly chosen section's virtual
                // span; a section with a virtual size of 0 gets its start address.
                to = m.image_base + s.rva + (s.virtual_size ? r.below(s.virtual_size) & ~3u : 0);
                how = "pointer turned into " + s.name;
            } else {
                static const std::uint32_t outside[] = {0, 0x10, 0xFFFFFFF0, 0x7FFE0000, 0x80000000};
                // Half the time the address lies one to sixteen pages past the image end;
                // otherwise it is one of the fixed addresses outside the image.
                to = r.below(2) ? m.image_base + m.image_size + 0x1000 * (1 + r.below(16))
                                : outside[r.below(sizeof outside / sizeof *outside)];
                how = "pointer turned out of the image";
            }
            out.edits.push_back({p, word(to)});
            break;
        }
        }
        // Example: two rounds give "bit 3 flipped in the section table; byte set in the
        // resources".
        out.what += (out.what.empty() ? "" : "; ") + how + " in the " + g.name;
    }
    return out;
}

std::string apply(const base_module& m, const mutant& x) {
    // Edits are applied in order to a copy, so a later edit wins where two overlap; bytes that
    // fall past the end of the file are dropped instead of growing it.
    std::string b = m.bytes;
    for (const auto& e : x.edits)
        for (std::size_t i = 0; i < e.bytes.size() && e.at + i < b.size(); ++i) b[e.at + i] = e.bytes[i];
    return b;
}

std::wstring wide(const std::string& s) {
    // The first call measures the length including the terminator; that terminator is removed
    // after conversion so the wstring holds only the characters.
    std::wstring w(std::size_t(MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), int(w.size()));
    if (!w.empty()) w.pop_back();
    return w;
}

struct run_result {
    DWORD status = 0;
    bool timed_out = false;
    DWORD ms = 0;
    std::string out, err;
};

// Runs one command line with standard input from NUL and both output streams captured, waiting at
// most limit_ms; on a timeout the process is killed and timed_out is set.
run_result run(const std::string& command_line, DWORD limit_ms) {
    run_result r;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    CreatePipe(&out_read, &out_write, &inherit, 1 << 16);
    CreatePipe(&err_read, &err_write, &inherit, 1 << 16);
    // The parent's read ends are made non-inheritable, so once the parent closes its write ends
    // the child holds the only writers and its exit ends the reads.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nothing, si.hStdOutput = out_write, si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    std::wstring line = wide(command_line);
    const DWORD started = GetTickCount();
    // CreateProcessW may write into the command-line buffer, which is why a mutable wide string is
    // passed.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        // A status outside the judged cases, so judge reports a start failure as a fault.
        r.status = 0xFFFFFFFF;
        r.err = "cannot start: " + command_line;
        CloseHandle(out_write), CloseHandle(err_write), CloseHandle(out_read), CloseHandle(err_read), CloseHandle(nothing);
        return r;
    }
    // The parent's copies of the write ends must be closed, or ReadFile would never see the end of
    // the pipe.
    CloseHandle(out_write), CloseHandle(err_write), CloseHandle(nothing), CloseHandle(pi.hThread);
    // Each stream is drained on its own thread so a child filling one pipe cannot stall while the
    // parent waits on the other; beyond 1 MiB the bytes are still read but discarded, which keeps
    // the pipe moving.
    auto drain = [](HANDLE h, std::string& into) {
        char buf[4096];
        DWORD got;
        while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
            if (into.size() < (1u << 20)) into.append(buf, got);
    };
    std::thread a([&] { drain(out_read, r.out); }), b([&] { drain(err_read, r.err); });
    if (WaitForSingleObject(pi.hProcess, limit_ms) != WAIT_OBJECT_0) {
        r.timed_out = true;
        // The killed process reports 99, but judge looks at timed_out first, so that code is never
        // judged.
        TerminateProcess(pi.hProcess, 99);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    GetExitCodeProcess(pi.hProcess, &r.status);
    // GetTickCount wraps around, but the unsigned difference stays correct across a single wrap.
    r.ms = GetTickCount() - started;
    a.join(), b.join();
    CloseHandle(pi.hProcess), CloseHandle(out_read), CloseHandle(err_read);
    return r;
}

// Splits on newlines and strips a trailing carriage return, so CRLF output gives the same lines; a
// last line without a newline is still kept.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

bool starts(const std::string& s, const char* lead) { return s.rfind(lead, 0) == 0; }

// How a run ended, by status, or why it is a fault of the host ("" when
// it ended as the README says).
std::string judge(const std::string& command, const run_result& r) {
    // Timing out is checked before the status, since a killed run's status says nothing.
    if (r.timed_out) return "did not end within its time";
    const auto err = lines(r.err);
    std::vector<std::string> own;  // the host's lines, not the module's
    for (const auto& l : err)
        if (!starts(l, "gauge-host: module output: ")) own.push_back(l);
    switch (r.status) {
    // Status 0 from check needs the " checked: " summary on standard output; the other commands
    // pass with status 0 alone.
    case 0:
        if (command == "check" && r.out.find(" checked: ") == std::string::npos) return "status 0 without the summary";
        return "";
    case 1:
        // check also reports findings with status 1, so it only needs the summary there.
        if (command == "check") {
            if (r.out.find(" checked: ") == std::string::npos) return "status 1 without the summary";
            return "";
        }
        // For the other commands, status 1 needs the host's last line to start with "gauge-host:
        // ".
        if (own.empty() || !starts(own.back(), "gauge-host: ")) return "status 1 without a message";
        return "";
    case 3:
        // Status 3 needs exactly one line of the host's, and that line must blame the module; a
        // crash outside any module call counts as the host's own.
        if (own.size() != 1) return "status 3 with " + std::to_string(own.size()) + " lines of the host's";
        if (starts(own[0], "gauge-host: crashed outside any call into a module")) return "the host crashed: " + own[0];
        if (!starts(own[0], "gauge-host: module crashed: ")) return "status 3 without its message";
        return "";
    case 4:
        // Status 4 likewise needs exactly one host line, and it must be the hung message.
        if (own.size() != 1 || !starts(own[0], "gauge-host: module hung: ")) return "status 4 without its message";
        return "";
    // Any other status, including 2 and the start-failure value, is a fault, shown in hex.
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "ended with status 0x%08lX", static_cast<unsigned long>(r.status));
        return buf;
    }
    }
}

// Shared by all workers and guarded by lock; by_command counts each command's runs by ending
// label.
struct tally {
    std::mutex lock;
    std::map<std::string, std::map<std::string, int>> by_command;  // command -> status -> count
    std::vector<std::string> faults;
    DWORD slowest = 0;
    std::string slowest_what;
    int mutants = 0, runs = 0;
};

void usage() {
    std::fputs("usage: gauge-host-fuzz PROGRAM WORK_DIR [--seed S] [--count N] [--jobs J] [--commands all|one]\n"
               "       [--timeout MS] [--limit MS] [--replay FILE] [--only-replay] MODULE...\n",
               stderr);
}

}  // namespace

int main(int argc, char** argv) {
    // Needs at least the program, the work directory and one more argument.
    if (argc < 4) return usage(), 2;
    const std::string program = argv[1], work = argv[2];
    std::uint64_t seed = 1, count = 100;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool all_commands = true, only_replay = false, list = false;
    DWORD timeout = 1000, limit = 20000;
    std::vector<std::string> replay_files, module_paths;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as this option's value and steps i past it; a missing value
        // prints usage and exits with 2.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        // For --commands, any value other than "one" keeps all commands; unknown "--" options are
        // rejected, and anything else is taken as a module path.
        if (a == "--seed") seed = std::stoull(value());
        else if (a == "--count") count = std::stoull(value());
        else if (a == "--jobs") jobs = unsigned(std::max(1, std::stoi(value())));
        else if (a == "--commands") all_commands = value() != "one";
        else if (a == "--timeout") timeout = DWORD(std::stoul(value()));
        else if (a == "--limit") limit = DWORD(std::stoul(value()));
        else if (a == "--replay") replay_files.push_back(value());
        else if (a == "--only-replay") only_replay = true;
        else if (a == "--list") list = true;
        else if (starts(a, "--")) return usage(), 2;
        else module_paths.push_back(a);
    }
    std::vector<base_module> bases;
    for (const auto& p : module_paths) {
        base_module m;
        if (!load_base(p, m)) {
            std::fprintf(stderr, "gauge-host-fuzz: %s is not a module it can mutate\n", p.c_str());
            return 2;
        }
        bases.push_back(std::move(m));
    }
    // Options alone, with no module, are also a usage error.
    if (bases.empty()) return usage(), 2;
    // A failure here, for instance because the directory already exists, is ignored.
    CreateDirectoryA(work.c_str(), nullptr);

    std::vector<mutant> mutants;
    for (const auto& file : replay_files) {
        // Each line holds a module file name followed by edits; blank lines and lines starting
        // with # are skipped.
        for (const auto& l : lines(read_file(file))) {
            std::istringstream in(l);
            std::string name;
            if (!(in >> name) || name[0] == '#') continue;
            mutant x;
            // bases.size() stands for "not found"; if two bases share a name, the later one wins.
            x.base = bases.size();
            for (std::size_t k = 0; k < bases.size(); ++k)
                if (bases[k].name == name) x.base = k;
            if (x.base == bases.size()) {
                std::fprintf(stderr, "gauge-host-fuzz: %s: no base module %s given\n", file.c_str(), name.c_str());
                return 2;
            }
            for (std::string e; in >> e;) {
                const auto eq = e.find('=');
                // Tokens are read up to the first one that is not of the form "@OFFSET=HEX", and
                // the rest of the line is ignored.
                if (e.size() < 4 || e[0] != '@' || eq == std::string::npos) break;
                // Base 0 accepts the "0x" prefix that describe_edits writes, as well as plain
                // decimal.
                edit d{std::stoul(e.substr(1, eq - 1), nullptr, 0), {}};
                // Hex is read in pairs of digits, and an odd trailing digit is dropped.
                for (std::size_t h = eq + 1; h + 1 < e.size(); h += 2) d.bytes += char(std::stoul(e.substr(h, 2), nullptr, 16));
                x.edits.push_back(d);
            }
            x.what = "regression case from " + base_name(file);
            x.replayed = true;
            mutants.push_back(x);
        }
    }
    // Replayed mutants come first in the list, followed by count generated ones unless
    // --only-replay is set.
    if (!only_replay)
        for (std::uint64_t i = 0; i < count; ++i) mutants.push_back(make_mutant(bases, seed, i));

    const char* commands[] = {"check", "inspect", "render"};
    tally t;
    // Workers claim mutants by index from this shared counter, so each mutant runs exactly once
    // whatever the number of threads.
    std::atomic<std::size_t> next{0};
    const DWORD started = GetTickCount();
    auto worker = [&](unsigned id) {
        for (std::size_t i; (i = next.fetch_add(1)) < mutants.size();) {
            const mutant& x = mutants[i];
            const base_module& m = bases[x.base];
            // File names carry the worker id so concurrent workers never share a file, while the
            // base module's own name stays at the end.
            const std::string file = work + "\\m" + std::to_string(id) + "_" + m.name;
            const std::string png = work + "\\m" + std::to_string(id) + ".png";
            write_file(file, apply(m, x));
            for (unsigned c = 0; c < 3; ++c) {
                // With --commands one, a generated mutant runs only command i % 3, so consecutive
                // mutants take turns through check, inspect and render; replayed mutants always
                // run all three.
                if (!all_commands && !x.replayed && c != i % 3) continue;
                std::string line = "\"" + program + "\" --callback-timeout " + std::to_string(timeout) + " " +
                                   commands[c] + " \"" + file + "\"";
                // Only render is given an output path.
                if (c == 2) line += " -o \"" + png + "\"";
                const run_result r = run(line, limit);
                const std::string fault = judge(commands[c], r);
                // The run itself happens outside the lock; from here to the end of the iteration
                // the code updates tally and so holds the lock.
                std::lock_guard<std::mutex> hold(t.lock);
                ++t.runs;
                // The ending label is "no end" for a timeout, the status number for 0 to 4, and
                // "other" for anything else.
                const std::string ending = r.timed_out ? "no end" : r.status <= 4 ? std::to_string(r.status) : "other";
                ++t.by_command[commands[c]][ending];
                if (r.ms > t.slowest) t.slowest = r.ms, t.slowest_what = std::string(commands[c]) + " of " + describe_edits(m, x.edits);
                if (list) {
                    // With --list, said is the last of the host's lines (the module's relayed
                    // output is skipped), cut to 200 characters.
                    const auto own = lines(r.err);
                    std::string said;
                    for (const auto& l : own)
                        if (!starts(l, "gauge-host: module output: ")) said = l;
                    std::printf("%s %s: %s: %s\n", ending.c_str(), commands[c], describe_edits(m, x.edits).c_str(),
                                said.substr(0, 200).c_str());
                }
                if (!fault.empty()) {
                    // The fault record keeps the first line of standard error, whoever wrote it.
                    std::string first = r.err.substr(0, r.err.find('\n'));
                    t.faults.push_back(std::string(commands[c]) + ": " + fault + "\n    mutant: " +
                                       describe_edits(m, x.edits) + "\n    made by: " + x.what +
                                       (first.empty() ? "" : "\n    said: " + first));
                }
            }
            // A mutant's files are removed once all its commands have run, so the work directory
            // holds at most one module and one image per worker.
            DeleteFileA(file.c_str());
            DeleteFileA(png.c_str());
            std::lock_guard<std::mutex> hold(t.lock);
            ++t.mutants;
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker, j);
    for (auto& th : threads) th.join();
    const double seconds = (GetTickCount() - started) / 1000.0;

    std::printf("gauge-host-fuzz: seed %llu, %d mutants of %zu modules, %d runs in %.1f s (%u at once)\n",
                static_cast<unsigned long long>(seed), t.mutants, bases.size(), t.runs, seconds, jobs);
    // std::map orders commands and ending labels by text, so the summary has the same layout from
    // run to run.
    for (const auto& [command, statuses] : t.by_command) {
        std::printf("  %-8s", command.c_str());
        for (const auto& [status, n] : statuses) std::printf("  status %s: %d", status.c_str(), n);
        std::printf("\n");
    }
    std::printf("  slowest run: %lu ms (%s)\n", static_cast<unsigned long>(t.slowest), t.slowest_what.c_str());
    for (const auto& f : t.faults) std::printf("FAULT %s\n", f.c_str());
    std::printf("%zu fault(s) of the host\n", t.faults.size());
    std::fflush(stdout);
    // Exit 1 when any run was judged a fault.
    return t.faults.empty() ? 0 : 1;
}
