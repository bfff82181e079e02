#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "shell/embedded_files.hpp"
#include "shell/shell.hpp"

namespace kestrane {

// The fixed description the shell builds the application from.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string description;
  std::string identifier;
  std::span<const unsigned char> window_icon_rgba;
  std::vector<std::string> installer_icons;
  std::vector<WindowSpec> windows;
  const EmbeddedFiles* frontend = nullptr;
};

// Set from the project version by the build.
inline constexpr const char* kAppVersion = KESTRANE_VERSION;

Result<AppConfig> build_app_config();

// Builds the configuration on a thread of its own with an 8 MiB stack and waits
// for it. Fails with the start-up message when that thread cannot be made.
Result<AppConfig> build_app_config_on_large_stack();

}  // namespace kestrane
