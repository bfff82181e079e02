#pragma once

#include <string_view>
#include <vector>

#include "app/command.hpp"

namespace kestrane {

class Desktop;

// The maker's web site; `open_website` adds "/" and the page.
inline constexpr std::string_view website_base = "https://kestrane.app";

// `platform_info`, `screen_permission`, `open_screen_settings`, `open_website` and
// `reveal_path`, all in place. `desktop` must outlive the returned commands.
std::vector<Command> shell_commands(Desktop& desktop);

}  // namespace kestrane
