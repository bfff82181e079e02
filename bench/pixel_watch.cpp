// Watches one pixel of the X screen for bench/pick-frame.js. Prints "ready {ms}"
// once the pixel shows COLOUR, then "shown {ms}" when it first shows anything else
// (a window has covered it) and "painted {ms}" when it shows COLOUR again (the
// window has painted the frozen frame of the screen), in wall-clock milliseconds
// since the epoch, the clock a page's performance.timeOrigin counts from.
//
//   pixel_watch X Y RRGGBB
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

unsigned long pixel_at(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return ~0ul;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

// Polls until the pixel's being `colour` is `wanted`; false after five minutes.
bool wait_for(Display* display, int x, int y, unsigned long colour, bool wanted) {
  const double end = now_ms() + 300000;
  while (now_ms() < end) {
    if ((pixel_at(display, x, y) == colour) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: pixel_watch X Y RRGGBB\n");
    return 2;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const unsigned long colour = std::strtoul(argv[3], nullptr, 16);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  if (!wait_for(display, x, y, colour, true)) return 1;
  std::printf("ready %.1f\n", now_ms());
  std::fflush(stdout);
  if (!wait_for(display, x, y, colour, false)) return 1;
  std::printf("shown %.1f\n", now_ms());
  std::fflush(stdout);
  if (!wait_for(display, x, y, colour, true)) return 1;
  std::printf("painted %.1f\n", now_ms());
  XCloseDisplay(display);
}
