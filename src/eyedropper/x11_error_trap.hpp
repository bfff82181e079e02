#pragma once

#include <X11/Xlib.h>

namespace kestrane::eyedropper {

// Keeps X errors on one connection from ending the process: while a trap is alive
// on a thread, errors for its display are counted instead of reaching the handler
// installed before (Xlib's default one exits). Errors on every other display, the
// toolkit's included, go to that handler as before.
class X11ErrorTrap {
 public:
  // Puts the process-wide handler in place; call it on the main thread before the
  // toolkit opens its display, so that the toolkit's own traps nest inside it.
  static void install();

  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server to handle every request so far, then answers whether any
  // of them failed since the last look.
  bool sync_failed();

 private:
  Display* display_;
};

}  // namespace kestrane::eyedropper
