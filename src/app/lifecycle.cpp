/*
 * Handles two shell lifecycle events: raising the main window on a second launch and, at setup,
 * recording the shell and maximizing the main window.
 */
#include "app/lifecycle.hpp"

#include "app/app_state.hpp"
#include "shell/shell.hpp"

namespace kestrane {

namespace {

const std::string kMainWindow(kMainWindowLabel);

}  // namespace

void on_second_instance(Shell& shell) {
  if (!shell.has_window(kMainWindow)) return;
  // The requests go in this order: restore, then show, then focus, so focus is asked for last.
  shell.request(kMainWindow, window_request::Unminimize{});
  shell.request(kMainWindow, window_request::Show{});
  shell.request(kMainWindow, window_request::Focus{});
}

void setup_app(Shell& shell, AppState& state) {
  state.shell = &shell;
  if (shell.has_window(kMainWindow)) shell.request(kMainWindow, window_request::Maximize{});
  // Gives platform_info a value to report; until this runs, that command fails.
  state.window_effect = false;
}

}  // namespace kestrane
