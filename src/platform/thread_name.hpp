#pragma once

#include <string_view>

namespace kestrane::platform {

// Names the calling thread as debuggers and `ps` show it; Linux keeps the first
// 15 bytes.
void name_current_thread(std::string_view name);

}  // namespace kestrane::platform
