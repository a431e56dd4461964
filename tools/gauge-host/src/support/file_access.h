// Files by the user's own names: UTF-8 on the command line and in
// messages, wide and full for Windows, so that any name, length,
// extension or character reaches the file it names and nothing else.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace gauge_host {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

// The program's arguments as typed, in UTF-8, without the program name.
std::vector<std::string> utf8_arguments();

// The absolute wide path of path, led by \\?\ where it is too long for
// the short form.
std::wstring full_path(const std::string& path);

// What LoadLibraryExW must be given to load exactly path: its full path,
// with a trailing dot where the file name has none, as the loader would
// otherwise add ".dll".
std::wstring library_path(const std::string& path);

// A Windows error as one line: its text with every %1 replaced by file,
// other inserts removed, and the code.
std::string windows_message(DWORD code, const std::string& file = {});

// The last part of a path, after its last '\\' or '/'.
std::string file_name_of(const std::string& path);

// Refuses, with a host_error naming it, a path whose last part Windows
// takes for a device whatever its folder or extension (NUL, CON, AUX,
// PRN, COM1 to COM9, LPT1 to LPT9): reading one gives nothing, writing
// one loses everything, and neither says so.
void refuse_device(const std::string& path);

// Whether a file (not a folder) is there.
bool file_exists(const std::string& path);

// A C stream on the file by the user's own name; null where it cannot be
// opened. Devices are refused.
std::FILE* open_file(const std::string& path, const char* mode);

// The whole file, or a host_error "PATH: ..." naming why not; refused
// when larger than max_bytes.
std::string read_whole_file(const std::string& path, std::size_t max_bytes);

// Writes bytes to path through a temporary file beside it that is renamed
// over path at the end, so that a failure leaves no partial file. Where
// keep_as is named and path is there, the file as it stood is first kept
// whole as keep_as (replacing it); a failure to keep it writes nothing.
void write_file_replacing(const std::string& path, const std::vector<unsigned char>& bytes,
                          const std::string& keep_as = {});

// Whether both paths name one file that is there, however each is
// spelt (letter case, relative or full, "..").
bool same_file(const std::string& a, const std::string& b);

}  // namespace gauge_host
