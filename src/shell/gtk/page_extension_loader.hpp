#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace kestrane::gtk {

// Points the context's web processes at the extension built beside the executable,
// so it works from a build folder and from an install alike; `shared_bodies` says
// whether pages are offered bodies through shared memory. False when it is not
// there.
bool load_page_extension(WebKitWebContext* context, const std::string& page_scheme,
                         bool shared_bodies);

}  // namespace kestrane::gtk
