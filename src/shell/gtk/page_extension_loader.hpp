#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kestrane::gtk {

// The folder of the extension built beside the executable, so it works from a
// build folder and from an install alike. Without it no page command would
// reach the program, so its absence fails naming the file looked for.
Result<std::filesystem::path> find_page_extension();

// Points the context's web processes at the extension in `folder`;
// `shared_bodies` says whether pages are offered bodies through shared memory.
void load_page_extension(WebKitWebContext* context, const std::filesystem::path& folder,
                         const std::string& page_scheme, bool shared_bodies);

}  // namespace kestrane::gtk
