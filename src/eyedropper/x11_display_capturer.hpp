#pragma once

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "eyedropper/display_capture.hpp"

namespace kestrane::eyedropper {

class X11ShmImage;

// Captures the monitors of an X11 screen as RandR 1.5 lists them, virtual monitors
// included, or the whole screen where the server lists none. The connection and one
// shared-memory segment per monitor are kept from one capture to the next: a fresh
// segment costs the server and this process a page fault per page, many times the
// copy itself. Captures run one at a time.
class X11DisplayCapturer final : public DisplayCapturer {
 public:
  // An empty name means the display named by $DISPLAY. Construct it on the main
  // thread before the toolkit starts (see X11ErrorTrap::install).
  explicit X11DisplayCapturer(std::string display_name = {});
  ~X11DisplayCapturer() override;

  Result<std::vector<DisplayCapture>> capture_all_displays(std::chrono::milliseconds pause,
                                                           int window_scale) override;

 private:
  struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
  };

  Result<std::vector<DisplayCapture>> capture_locked(int window_scale);

  std::string display_name_;
  std::mutex mutex_;
  std::unique_ptr<Display, DisplayCloser> display_;
  std::map<std::uint32_t, std::unique_ptr<X11ShmImage>> segments_;  // by monitor id
};

}  // namespace kestrane::eyedropper
