#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/shell_config.hpp"

namespace kestrane::gtk {

// Pages fetch the byte schemes' bodies through shared memory (the web-process
// extension in src/shell/web_extension): the fast way this engine offers to hand
// a large body to a page. The scheme handlers stay the reference and the fallback,
// which the pages take alone where the shell does not serve bodies this way.

// Answers the extension's body requests from `view`, and only while it shows one of
// the program's own pages; `config` outlives the view.
void serve_shared_bodies(WebKitWebView* view, const std::string& page_scheme,
                         const ShellConfig& config);

}  // namespace kestrane::gtk
