#include "app/run_app.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "app/camera_schemes.hpp"
#include "app/command_table.hpp"
#include "app/dispatcher.hpp"
#include "app/documents_places.hpp"
#include "app/lifecycle.hpp"
#include "camera/camera_service.hpp"
#include "camera/virtual/virtual_sdk.hpp"
#include "eyedropper/frame_scheme.hpp"
#include "eyedropper/frame_store.hpp"
#include "eyedropper/x11_display_capturer.hpp"
#include "platform/desktop.hpp"
#include "platform/documents.hpp"
#include "shell/shell_config.hpp"
#include "shell/window_state.hpp"

namespace kestrane {

namespace {

ShellConfig shell_config(AppConfig app, AppState& state, CommandDispatcher& dispatcher,
                         bool automation) {
  ShellConfig config;
  config.on_second_instance = on_second_instance;
  config.window_state_filter = window_state_filter;
  config.setup = [&state](Shell& shell) { setup_app(shell, state); };
  config.commands = [&dispatcher](Invocation invocation) {
    return dispatcher.dispatch(std::move(invocation));
  };
  config.identifier = std::move(app.identifier);
  config.product_name = std::move(app.product_name);
  config.version = std::move(app.version);
  config.description = std::move(app.description);
  config.windows = std::move(app.windows);
  config.window_icon_rgba = app.window_icon_rgba;
  config.pages = app.frontend;
  config.automation = automation;
  const camera::CameraStores& stores = state.camera->stores();
  config.schemes = {
      {std::string(eyedropper::kFrameScheme),
       [&frames = *state.frames](const SchemeRequest& request) {
         return eyedropper::serve_frame_scheme(frames, request);
       }},
      {"ksshot", [&stores](const SchemeRequest&) { return serve_shot_scheme(stores); }},
      {"kslive", [&stores](const SchemeRequest&) { return serve_live_scheme(stores); }},
  };
  return config;
}

}  // namespace

void run_app(bool automation) {
  // The event loop's thread keeps the process's own name: on Linux, naming it
  // renames the process for ps, pgrep and killall, and every thread started
  // afterwards would inherit the new name.

  // Task threads are detached and may still be waiting on the camera when the last
  // window closes, so what they use lives until the process ends: the process is
  // ended from here, without unwinding this frame.
  AppState state;
  ThreadTaskRuntime tasks;
  SystemDesktop desktop;
  DocumentsPlaces documents =
      documents_places(platform::desktop_documents_folder(), std::getenv("HOME"));
  camera::CameraService camera(camera::make_virtual_camera_sdk(),
                               std::make_shared<camera::SteadyClock>(), documents.camera);
  state.camera = &camera;
  eyedropper::FrameStore frames;
  state.frames = &frames;
  // Made before the toolkit opens its display: see X11ErrorTrap::install.
  eyedropper::X11DisplayCapturer displays;
  state.displays = &displays;
  CommandDispatcher dispatcher(command_table(desktop, std::move(documents.session_log)), state,
                               tasks);

  auto app = build_app_config_on_large_stack();
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    std::exit(kStartupFailureExit);
  }
  const auto status = run_shell(shell_config(std::move(*app), state, dispatcher, automation));
  if (!status) {
    std::fprintf(stderr, "error while running Kestrane: %s\n", status.error().c_str());
    std::exit(kStartupFailureExit);
  }
  std::exit(*status);
}

}  // namespace kestrane
