#include "system/private_copy.h"

#include <windows.h>

#include "support/errors.h"
#include "system/file_access.h"

namespace gauge_host {

std::string make_private_copy(const std::string& path) {
    wchar_t temp[MAX_PATH + 1] = {};
    if (!GetTempPathW(MAX_PATH + 1, temp)) throw host_error(path + ": no temporary folder for its copy");
    // Process id and a counter: several windows, and reloads within one,
    // never share a folder.
    static unsigned counter = 0;
    std::string folder;
    for (int attempt = 0;; ++attempt) {
        folder = narrow(temp) + "gauge-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        if (CreateDirectoryW(full_path(folder).c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            throw host_error(path + ": cannot make a folder for its copy in " + narrow(temp));
    }
    // Through the file layer, as every other path: a long file name in a
    // long temporary folder is still reached.
    const std::string copy = joined_path(folder, file_name_of(path), '\\');
    if (!CopyFileW(full_path(path).c_str(), full_path(copy).c_str(), TRUE)) {
        const DWORD error = GetLastError();
        RemoveDirectoryW(full_path(folder).c_str());
        throw host_error(path + ": cannot be copied for loading: " + windows_message(error, path));
    }
    return copy;
}

void remove_private_copy(const std::string& copy) {
    DeleteFileW(full_path(copy).c_str());
    RemoveDirectoryW(full_path(folder_of(copy)).c_str());
}

}  // namespace gauge_host
