// Why a module's imports keep it from loading, read from the files
// themselves: the system's loader says only "module not found".
#pragma once

#include <string>

namespace gauge_host {

// Why the file's import table would lead the loader outside the file, or
// "": also when the file cannot be read or its sections are not all in
// it, which the loader refuses and says why.
std::string import_table_problem(const std::string& path);

// The library that makes the module at path fail to load with "module not
// found": "it imports A.dll, which is not found ..." or, a level further
// down, "it imports A.dll, which imports B.dll, which is not found ...".
// Empty when every library it imports is found. The system's own
// libraries are not followed.
std::string missing_import(const std::string& path);

// For a library of the compiler's own runtime (MinGW's libgcc, libstdc++
// and winpthread, Microsoft's C and C++ runtimes): how to build the module
// so that it needs none, as a clause that follows the import's mention
// ("; it is the compiler's own runtime: ..."). "" for any other library.
std::string compiler_runtime_advice(const std::string& dll);

}  // namespace gauge_host
