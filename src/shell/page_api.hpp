#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

// The message handler a press on a drag region posts to.
inline constexpr const char* kDragHandler = "kestraneDrag";
// The global function through which the shell delivers events to a page.
inline constexpr std::string_view kEmitFunction = "__kestraneShellEmit";

// The script that installs `window.shell` in every page before the page's own
// scripts run. Fetches of `byte_schemes` take the shared-memory path.
std::string page_api_script(std::string_view version, const std::vector<std::string>& byte_schemes);

// The script that delivers one event to a page; `payload_json` is JSON text.
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace kestrane
