#include "system/wine.h"

#include <windows.h>

namespace gauge_host {

bool running_under_wine() {
    // Wine's own ntdll exports its version; Windows' does not.
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace gauge_host
