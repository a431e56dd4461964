// What the panel tests share: a scratch folder to lay out an aircraft's
// panel folder in (modules copied under the names a line uses), removed
// with everything in it when the test ends.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The panel fixtures' folder, under the source folder the build compiles in.
inline std::string panels_dir() { return std::string(GAUGE_HOST_SOURCE_DIR) + "/panels"; }

struct temp_dir {
    std::string path;

    explicit temp_dir(const std::string& name) {
        char dir[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        // GetTempPathA's result ends in a backslash, so the name is appended directly; the process
        // id keeps the folders of concurrent test runs apart.
        path = std::string(dir) + "gauge_host_panel_" + std::to_string(GetCurrentProcessId()) + "_" + name;
        // Clears anything left by an earlier object of the same name in this process before the
        // folder is made again.
        remove_tree(path);
        if (!CreateDirectoryA(path.c_str(), nullptr)) ADD_FAILURE() << "cannot make " << path;
    }
    ~temp_dir() { remove_tree(path); }
    // Not copyable: two copies would each remove the same tree in their destructors.
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    // relative may name subfolders with '\'; they are made as needed.
    std::string put(const std::string& relative, const std::string& content) {
        const std::string file = make_parents(relative);
        FILE* f = std::fopen(file.c_str(), "wb");
        if (!f) {
            ADD_FAILURE() << "cannot write " << file;
            return file;
        }
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
        return file;
    }
    std::string copy(const std::string& from, const std::string& relative) {
        const std::string file = make_parents(relative);
        // FALSE lets the copy overwrite a file already there.
        if (!CopyFileA(from.c_str(), file.c_str(), FALSE)) ADD_FAILURE() << "cannot copy " << from << " to " << file;
        return file;
    }

private:
    std::string make_parents(const std::string& relative) {
        // Makes each folder on the way, outermost first: for 'a\b\x.dll' it makes a, then a\b. A
        // folder that already exists is left as it is.
        for (std::size_t at = relative.find('\\'); at != std::string::npos; at = relative.find('\\', at + 1))
            CreateDirectoryA((path + "\\" + relative.substr(0, at)).c_str(), nullptr);
        return path + "\\" + relative;
    }
    static void remove_tree(const std::string& dir) {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                // Skipping these keeps the walk from recursing into the folder itself or its
                // parent.
                if (name == "." || name == "..") continue;
                const std::string full = dir + "\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_tree(full);
                else DeleteFileA(full.c_str());
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
        // A folder can only be removed once it is empty, so it goes after its contents. On a
        // folder that does not exist, this call and the search simply fail.
        RemoveDirectoryA(dir.c_str());
    }
};
