#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <memory>

#include "eyedropper/x11_error_trap.hpp"

namespace kestrane::eyedropper {

// An image in a shared-memory segment the X server writes into directly, which
// spares the copy through the socket. Only for a server on this machine. Every call,
// the destructor included, needs an X11ErrorTrap alive on the calling thread.
class X11ShmImage {
 public:
  static bool available(Display* display);
  // Nothing when the segment cannot be made or the server cannot attach it; the
  // caller then reads through the socket.
  static std::unique_ptr<X11ShmImage> create(Display* display, X11ErrorTrap& trap, Visual* visual,
                                             int depth, int width, int height);
  ~X11ShmImage();
  X11ShmImage(const X11ShmImage&) = delete;
  X11ShmImage& operator=(const X11ShmImage&) = delete;

  // Copies the area of `drawable` at (x, y) into the image; false when the server
  // refuses (an area outside the screen, a monitor gone meanwhile).
  bool read(X11ErrorTrap& trap, Drawable drawable, int x, int y);
  const XImage& image() const { return *image_; }
  int width() const { return image_->width; }
  int height() const { return image_->height; }

 private:
  explicit X11ShmImage(Display* display);

  Display* display_;
  XImage* image_ = nullptr;
  XShmSegmentInfo segment_{};
  bool attached_ = false;
};

}  // namespace kestrane::eyedropper
