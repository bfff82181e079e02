/*
 * Builds the application's fixed configuration: product identity, one main window, the embedded
 * front-end pages and the window icon. It fails with a message when the pages lack index.html or
 * the icon is not 32 x 32 RGBA. build_app_config_on_large_stack runs the same builder on a thread
 * with an 8 MiB stack and returns its result after joining it.
 */
#include "app/app_config.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "common/result.hpp"

namespace kestrane {

namespace {

constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;

WindowSpec main_window() {
  WindowSpec spec;
  spec.label = kMainWindowLabel;
  spec.page = "index.html";
  spec.title = "Kestrane";
  spec.width = 1040;
  spec.height = 760;
  spec.min_size = std::pair{860, 620};
  return spec;
}

}  // namespace

Result<AppConfig> build_app_config() {
  AppConfig config;
  config.product_name = "Kestrane";
  config.version = kAppVersion;
  config.description = "Offline white balance & flash exposure helper for photo booth operators";
  config.identifier = "app.kestrane.Kestrane";
  config.installer_icons = {"icons/32x32.png", "icons/128x128.png", "icons/icon.icns",
                            "icons/icon.ico"};
  config.windows = {main_window()};
  config.frontend = &embedded_pages();
  if (!config.frontend->contains("/index.html")) {
    return std::unexpected("the front end has no index.html");
  }
  const auto icon = embedded_icons().find("/32x32.rgba");
  // 32 × 32 pixels × 4 bytes each is 4096 bytes, and any other size is refused.
  if (icon == embedded_icons().end() || icon->second.size() != 32 * 32 * 4) {
    return std::unexpected("the window icon is not a 32 x 32 RGBA image");
  }
  // A span only views the embedded icon's bytes, so that storage must outlive the configuration.
  config.window_icon_rgba = icon->second;
  return config;
}

Result<AppConfig> build_app_config_on_large_stack() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kConfigStackBytes);
  // Written by the thread and read only after pthread_join. If the thread could not be made, it
  // stays empty and is never read.
  std::optional<Result<AppConfig>> built;
  pthread_t thread;
  const int failed = pthread_create(
      &thread, &attributes,
      [](void* out) -> void* {
        *static_cast<std::optional<Result<AppConfig>>*>(out) = build_app_config();
        return nullptr;
      },
      &built);
  // Destroyed whether or not creation succeeded, since the attributes are no longer needed either
  // way.
  pthread_attr_destroy(&attributes);
  if (failed) {
    // pthread_create returns its error number rather than setting errno, hence strerror(failed).
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           std::strerror(failed));
  }
  pthread_join(thread, nullptr);
  return std::move(*built);
}

}  // namespace kestrane
