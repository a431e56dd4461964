#include "system/file_access.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdint>

#include "support/ascii.h"
#include "support/display.h"
#include "support/errors.h"
#include "system/wine.h"

namespace gauge_host {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call, with no buffer, gives the length in wide characters; the second fills a
    // string of exactly that size.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string ansi_text(const std::string& utf8) {
    const std::wstring wide = widen(utf8);
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::vector<std::string> utf8_arguments() {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> out;
    // Index 0 is the program name and is skipped; if CommandLineToArgvW fails, the list is empty.
    for (int i = 1; wide && i < count; ++i) out.push_back(narrow(wide[i]));
    if (wide) LocalFree(wide);
    return out;
}

std::wstring full_path(const std::string& path) {
    const std::wstring wide = widen(path);
    if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // With no buffer GetFullPathNameW returns the size needed, counting the terminating null; the
    // second call returns the length without it, so only got < n is success, and anything else
    // falls back to the widened path.
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (!n) return wide;
    std::wstring out(n, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), n, out.data(), nullptr);
    out.resize(got < n ? got : 0);
    if (out.empty()) return wide;
    // From 248 characters (MAX_PATH - 12) on, the path gets the prefix; a UNC path
    // \\server\share\x becomes \\?\UNC\server\share\x, the prefix taking the place of its two
    // leading backslashes.
    if (out.size() >= MAX_PATH - 12) {
        if (out.rfind(L"\\\\", 0) == 0)
            out = L"\\\\?\\UNC\\" + out.substr(2);
        else
            out = L"\\\\?\\" + out;
    }
    return out;
}

std::wstring library_path(const std::string& path) {
    std::wstring full = full_path(path);
    const auto slash = full.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? full : full.substr(slash + 1);
    // Only the last part is checked, so a dot in a folder name does not count: C:\a.b\gauge
    // becomes C:\a.b\gauge., while gauge.dll is left as it is.
    if (name.find(L'.') == std::wstring::npos) full += L'.';
    return full;
}

std::string windows_message(DWORD code, const std::string& file) {
    wchar_t buf[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                   DWORD(std::size(buf)), nullptr);
    const std::string text = narrow(buf);
    std::string s;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An insert is % and digits; only a lone %1 is the file, which becomes file or "the
        // module" where none is given, while %2 or %10 vanish whole.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            const bool first = j == i + 2 && text[i + 1] == '1';
            // "%1" is the file; any other insert has no value here.
            s += first ? (file.empty() ? "the module" : file) : "";
            i = j - 1;
        } else if (text[i] == '\r' || text[i] == '\n') {
            if (!s.empty() && s.back() != ' ') s += ' ';
        } else {
            s += text[i];
        }
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
    // Where Windows has no text for the code, the code alone is given.
    return s.empty() ? "Windows error " + std::to_string(code)
                     : s + " (Windows error " + std::to_string(code) + ")";
}

std::string file_problem(DWORD code, const std::string& path) {
    if (code == ERROR_FILE_NOT_FOUND) return "no such file";
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_PATHNAME) return "no such folder";
    // Other codes may come from path being a folder, so that is looked up before Windows' own
    // words are used.
    const DWORD a = GetFileAttributesW(full_path(path).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return "is a folder, not a file";
    return windows_message(code, path);
}

std::string write_problem(DWORD code, const std::string& path) {
    // A missing folder is reported as such, without the "cannot be written" prefix that
    // file_problem's answer gets below.
    if (code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_PATHNAME) return "no such folder";
    return "cannot be written: " + file_problem(code, path);
}

file_error::file_error(const std::string& path, const std::string& why)
    : host_error(printable(path) + ": " + why), reason(why) {}

std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return "";
    // "/x" and "C:\\x" stand in the root, which keeps its separator.
    const bool root = slash == 0 || (slash == 2 && path[1] == ':');
    return path.substr(0, root ? slash + 1 : slash);
}

std::string joined_path(const std::string& folder, const std::string& name, char sep) {
    if (folder.empty()) return name;
    // A folder that already ends in a separator, such as C:\, is not given a second one.
    if (folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + sep + name;
}

char users_separator(std::initializer_list<std::string> typed) {
    for (const std::string& path : typed) {
        // A path holding both kinds gives '\' because back is tested first; paths with neither are
        // passed over.
        const bool back = path.find('\\') != std::string::npos, forward = path.find('/') != std::string::npos;
        if (back) return '\\';
        if (forward) return '/';
    }
    return running_under_wine() ? '/' : '\\';
}

void refuse_device(const std::string& path) {
    // Cutting after the last slash or colon also catches C:NUL; the name is then cut at its first
    // dot and its trailing spaces are dropped, so out\nul .txt gives NUL and is refused.
    const std::size_t slash = path.find_last_of("\\/:");
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    name = ascii_upper(name);
    // Only COM1 to COM9 and LPT1 to LPT9 count; COM0 or COM10 pass.
    const bool numbered = name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) &&
                          name[3] >= '1' && name[3] <= '9';
    if (name == "NUL" || name == "CON" || name == "AUX" || name == "PRN" || numbered)
        throw file_error(path, "names the device " + name +
                                   ", not a file (Windows takes that name for a device in any folder, with any extension)");
}

bool file_exists(const std::string& path) {
    const DWORD a = GetFileAttributesW(full_path(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool name_taken(const std::string& path) { return GetFileAttributesW(full_path(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::FILE* open_file(const std::string& path, const char* mode) {
    refuse_device(path);
    // The mode is widened for _wfopen; a null stream is returned to the caller as it comes.
    return _wfopen(full_path(path).c_str(), widen(mode).c_str());
}

namespace {

// The file's first bytes, up to limit; whole_or_nothing: a larger file
// is refused instead.
std::string read_file(const std::string& path, std::size_t limit, bool whole_or_nothing) {
    refuse_device(path);
    HANDLE f = CreateFileW(full_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) throw file_error(path, file_problem(GetLastError(), path));
    LARGE_INTEGER size{};
    // A size that cannot be read counts as 0, so nothing is read and an empty string is returned.
    if (!GetFileSizeEx(f, &size)) size.QuadPart = 0;
    if (whole_or_nothing && std::uint64_t(size.QuadPart) > limit) {
        CloseHandle(f);
        throw file_error(path, std::to_string(size.QuadPart) + " bytes, more than this host reads (" +
                                   std::to_string(limit) + ")");
    }
    // Without whole_or_nothing a larger file is read only up to limit: 10 bytes asked of a
    // 100-byte file give its first 10.
    std::string out(std::size_t(std::min<std::uint64_t>(std::uint64_t(size.QuadPart), limit)), '\0');
    DWORD got = 0;
    // One ReadFile must deliver every byte asked for, and a short read counts as failure; the
    // error is kept before CloseHandle.
    const bool ok = out.empty() || (ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size());
    const DWORD error = ok ? 0 : GetLastError();
    CloseHandle(f);
    if (!ok) throw file_error(path, "cannot be read: " + windows_message(error, path));
    return out;
}

}  // namespace

std::string read_whole_file(const std::string& path, std::size_t max_bytes) { return read_file(path, max_bytes, true); }

std::string read_file_start(const std::string& path, std::size_t bytes) { return read_file(path, bytes, false); }

void write_file_replacing(const std::string& path, const std::vector<unsigned char>& bytes,
                          const std::string& keep_as) {
    if (path.empty()) throw host_error("no output file named");
    refuse_device(path);
    if (!keep_as.empty()) refuse_device(keep_as);
    const std::wstring target = full_path(path);
    // The temporary name adds .part and the process id, so C:\out\g.bin becomes
    // C:\out\g.bin.part1234 and two processes writing one path do not share it; CREATE_ALWAYS
    // replaces a leftover of the same name.
    const std::wstring temp = target + L".part" + std::to_wstring(GetCurrentProcessId());
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        // The temporary file stands beside path: what keeps it from being
        // made keeps path from being written.
        throw file_error(path, write_problem(GetLastError(), path));
    }
    DWORD written = 0;
    const bool wrote = WriteFile(f, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    DWORD error = wrote ? 0 : GetLastError();
    // Closing is checked as well as writing; where the write worked but the close failed, the
    // close's error is the one reported.
    const bool closed = CloseHandle(f);
    if (!wrote || !closed) {
        DeleteFileW(temp.c_str());
        throw file_error(path, "cannot be written: " + windows_message(error ? error : GetLastError(), path));
    }
    // The backup is made only after the new bytes are in the temporary file, and only when a file
    // stands at path to be kept.
    if (!keep_as.empty() && file_exists(path)) {
        // Copied, not renamed, so that path is never missing; through a
        // file of its own, so that a failure leaves the last one whole.
        const std::wstring backup = full_path(keep_as);
        const std::wstring backup_temp = backup + L".part" + std::to_wstring(GetCurrentProcessId());
        if (!CopyFileW(target.c_str(), backup_temp.c_str(), FALSE) ||
            !MoveFileExW(backup_temp.c_str(), backup.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            error = GetLastError();
            DeleteFileW(backup_temp.c_str());
            // Both temporary files are removed and the target is left untouched.
            DeleteFileW(temp.c_str());
            throw host_error(printable(path) + ": nothing written, as the version before cannot be kept as " +
                             printable(keep_as) + ": " + windows_message(error, keep_as));
        }
    }
    // The rename replaces the target in one step; until it, the target still holds its old
    // contents.
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = GetLastError();
        DeleteFileW(temp.c_str());
        throw file_error(path, write_problem(error, path));
    }
}

bool same_file(const std::string& a, const std::string& b) {
    auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens folders as well as files just to read
        // their identity, and full sharing lets files that others hold open still be looked at.
        HANDLE f = CreateFileW(full_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (f == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(f, &info);
        CloseHandle(f);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    if (!identity(a, x) || !identity(b, y)) return false;
    // Volume serial and file index together identify one file, so two spellings of it compare
    // equal; a path that cannot be opened makes the answer false.
    return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}

}  // namespace gauge_host
