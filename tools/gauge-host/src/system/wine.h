// Whether the program runs under Wine rather than Windows: what it prints
// then reaches a Unix terminal, and its window needs an X server.
#pragma once

namespace gauge_host {

bool running_under_wine();

}  // namespace gauge_host
