#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "shell/embedded_files.hpp"
#include "shell/invocation.hpp"
#include "shell/shell.hpp"

namespace kestrane {

// Everything the shell needs to build and run the application.
struct ShellConfig {
  std::string identifier;  // reverse-domain name; also names the data folder
  std::string product_name;
  std::string version;
  std::string description;
  std::vector<WindowSpec> windows;                  // created when the event loop is ready
  std::span<const unsigned char> window_icon_rgba;  // 32 x 32
  const EmbeddedFiles* pages = nullptr;
  // The custom schemes pages fetch bytes from, registered in this order.
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  // Pages fetch those bodies through shared memory where they can; off, only through
  // the schemes (the reference the benchmarks and tests compare with).
  bool shared_memory_bodies = true;
  CommandHandler commands;
  std::function<void(Shell&)> setup;
  std::function<void(Shell&)> on_second_instance;
  std::function<bool(std::string_view)> window_state_filter;
  // Lets WebDriver drive the windows (WebKit's automation session).
  bool automation = false;
};

// Runs the application until its last window closes and answers its exit status,
// or fails when the application cannot be built. A second launch hands itself to
// the running instance and answers at once.
Result<int> run_shell(ShellConfig config);

}  // namespace kestrane
