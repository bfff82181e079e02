/*
 * Routes X errors through one process-wide handler. While a trap is alive, its thread counts
 * errors for the trapped display, and sync_failed flushes with XSync to collect them.
 */
#include "eyedropper/x11_error_trap.hpp"

#include <mutex>

namespace kestrane::eyedropper {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

ErrorHandler previous_handler = nullptr;
thread_local Display* trapped_display = nullptr;
thread_local unsigned trapped_errors = 0;

int on_x_error(Display* display, XErrorEvent* error) {
  if (display == trapped_display) {
    ++trapped_errors;
    return 0;
  }
  return previous_handler ? previous_handler(display, error) : 0;
}

}  // namespace

void X11ErrorTrap::install() {
  static std::once_flag once;
  std::call_once(once, [] { previous_handler = XSetErrorHandler(on_x_error); });
}

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display) {
  install();
  trapped_display = display;
  // Restarts the count, so errors from before this trap are not blamed on it.
  trapped_errors = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
  // Syncs before letting go, so errors from this trap's requests still arrive while they are
  // counted.
  XSync(display_, False);
  trapped_display = nullptr;
}

bool X11ErrorTrap::sync_failed() {
  XSync(display_, False);
  const bool failed = trapped_errors > 0;
  trapped_errors = 0;
  return failed;
}

}  // namespace kestrane::eyedropper
