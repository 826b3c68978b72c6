#pragma once
// Names the calling thread for the system's tools (top, /proc/<pid>/task/*/comm), so that a thread that
// lingers can be told by its name. Linux keeps the first 15 bytes.

#include <string_view>

namespace base {

void nameCurrentThread(std::string_view name);

} // namespace base
