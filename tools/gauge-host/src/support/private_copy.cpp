/*
 * Copies a file into a fresh folder of its own under the temporary folder, and removes both again;
 * remove_private_copy takes the UTF-8 path make_private_copy returned.
 */
#include "support/private_copy.h"

#include <windows.h>

#include "support/errors.h"
#include "support/file_access.h"

namespace gauge_host {

namespace {

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string make_private_copy(const std::string& path) {
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, temp)) throw host_error(path + ": no temporary folder for its copy");
    // Process id and a counter: several windows, and reloads within one,
    // never share a folder.
    static unsigned counter = 0;
    std::wstring folder;
    for (int attempt = 0;; ++attempt) {
        folder = std::wstring(temp) + L"gauge-host-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++counter);
        if (CreateDirectoryW(folder.c_str(), nullptr)) break;
        // Only a name clash is retried, with the next counter, up to 101 tries; any other failure
        // ends at once.
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            throw host_error(path + ": cannot make a folder for its copy in " + narrow(temp));
    }
    const std::wstring copy = folder + L"\\" + widen(file_name_of(path));
    // TRUE makes the copy fail rather than overwrite; the folder left empty is removed before the
    // error is thrown.
    if (!CopyFileW(full_path(path).c_str(), copy.c_str(), TRUE)) {
        const DWORD error = GetLastError();
        RemoveDirectoryW(folder.c_str());
        throw host_error(path + ": cannot be copied for loading: " + windows_message(error, path));
    }
    return narrow(copy);
}

void remove_private_copy(const std::string& copy) {
    // The file goes first, as RemoveDirectoryW removes only an empty folder.
    DeleteFileW(widen(copy).c_str());
    RemoveDirectoryW(widen(folder_of(copy)).c_str());
}

}  // namespace gauge_host
