#pragma once

#include <string>

namespace kestrane::platform {

// Opens the address with the user's handler for its scheme through `xdg-open`.
// The program is not waited for; a failure to start it is ignored.
void open_url(const std::string& address);

// Shows the file selected in the user's file manager, asking it over the session
// bus; when that fails, opens the file's folder through `xdg-open`. Returns at
// once and reports nothing. Needs the calling thread's main context to be running
// for the asynchronous steps.
void reveal_file(const std::string& path);

}  // namespace kestrane::platform
