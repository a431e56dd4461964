/*
 * Keeps the current call's text pointer and number in file-scope variables; only the pointer is
 * stored, so the text must outlive later calls.
 */
#include "call_guard.h"

namespace gauge_host {

namespace {
const char* current_context = "";
int current_context_number = 0;
}  // namespace

void set_call_context(const char* what, int number) {
    current_context = what;
    current_context_number = number;
}

std::string call_context() {
    std::string s = current_context;
    if (current_context_number) s += " #" + std::to_string(current_context_number);
    return s;
}

}  // namespace gauge_host
