/*
 * Copies a module's file into a new folder of its own under the temporary folder and removes that
 * copy again. make_private_copy names the folder from the process id and a per-process counter,
 * creates it, and copies the file into it under the file's own name. remove_private_copy expects a
 * path that make_private_copy returned: it deletes the file, then the folder that held it.
 */
#include "private_copy.h"

#include <windows.h>

#include "errors.h"

namespace gauge_host {

namespace {

// The text after the last backslash or slash, or the whole path when it has neither; "a\\b/c.dll"
// gives "c.dll".
std::string file_name_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string make_private_copy(const std::string& path) {
    char temp[MAX_PATH + 1] = {};
    if (!GetTempPathA(sizeof temp, temp)) throw host_error(path + ": no temporary folder for its copy");
    // Process id and a counter: several windows, and reloads within one,
    // never share a folder.
    static unsigned counter = 0;
    std::string folder;
    // Each attempt takes a new counter value, so a folder that already exists is skipped; any
    // other error, or 101 failed attempts, ends the loop with a throw.
    for (int attempt = 0;; ++attempt) {
        folder = std::string(temp) + "gauge-host-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++counter);
        if (CreateDirectoryA(folder.c_str(), nullptr)) break;
        if (GetLastError() != ERROR_ALREADY_EXISTS || attempt == 100)
            throw host_error(path + ": cannot make a folder for its copy in " + temp);
    }
    const std::string copy = folder + "\\" + file_name_of(path);
    // TRUE makes the copy fail when the target already exists; the folder made for it is removed
    // before throwing.
    if (!CopyFileA(path.c_str(), copy.c_str(), TRUE)) {
        RemoveDirectoryA(folder.c_str());
        throw host_error(path + ": cannot be copied for loading (Windows error " +
                         std::to_string(GetLastError()) + ")");
    }
    return copy;
}

void remove_private_copy(const std::string& copy) {
    // The file goes first, because RemoveDirectoryA removes only an empty folder.
    DeleteFileA(copy.c_str());
    RemoveDirectoryA(folder_of(copy).c_str());
}

}  // namespace gauge_host
