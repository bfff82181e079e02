// Splits the X screen into two side-by-side RandR monitors and paints a known
// pattern as the root window's background: the left half in the foreground colour,
// the right half in the background colour with one foreground square at the given
// place. Prints "ready" and holds its connection until stdin closes, then puts the
// screen back.
//
//   two_monitors FG BG SQUARE_X SQUARE_Y SQUARE_SIZE     (colours as 0xRRGGBB)
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

void set_monitor(Display* display, Window root, const char* name, int x, int width, int height,
                 RROutput output) {
  XRRMonitorInfo* monitor = XRRAllocateMonitor(display, output ? 1 : 0);
  monitor->name = XInternAtom(display, name, False);
  monitor->x = x;
  monitor->y = 0;
  monitor->width = width;
  monitor->height = height;
  monitor->mwidth = width / 4;
  monitor->mheight = height / 4;
  if (output) monitor->outputs[0] = output;
  XRRSetMonitor(display, root, monitor);
  XRRFreeMonitors(monitor);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: two_monitors FG BG SQUARE_X SQUARE_Y SQUARE_SIZE\n", stderr);
    return 2;
  }
  const unsigned long fg = std::stoul(argv[1], nullptr, 16);
  const unsigned long bg = std::stoul(argv[2], nullptr, 16);
  const int square_x = std::atoi(argv[3]), square_y = std::atoi(argv[4]);
  const int square = std::atoi(argv[5]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);

  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  const RROutput output = resources && resources->noutput > 0 ? resources->outputs[0] : 0;
  if (resources) XRRFreeScreenResources(resources);
  // The left monitor takes the screen's own output, so the automatic one goes.
  set_monitor(display, root, "LEFT", 0, width / 2, height, output);
  set_monitor(display, root, "RIGHT", width / 2, width / 2, height, 0);

  const Pixmap pattern = XCreatePixmap(display, root, width, height, DefaultDepth(display, screen));
  GC gc = XCreateGC(display, pattern, 0, nullptr);
  XSetForeground(display, gc, bg);
  XFillRectangle(display, pattern, gc, 0, 0, width, height);
  XSetForeground(display, gc, fg);
  XFillRectangle(display, pattern, gc, 0, 0, width / 2, height);
  XFillRectangle(display, pattern, gc, square_x, square_y, square, square);
  XSetWindowBackgroundPixmap(display, root, pattern);
  XClearWindow(display, root);
  XFreeGC(display, gc);
  XSync(display, False);
  std::cout << "ready" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XRRDeleteMonitor(display, root, XInternAtom(display, "LEFT", False));
  XRRDeleteMonitor(display, root, XInternAtom(display, "RIGHT", False));
  XSetWindowBackground(display, root, BlackPixel(display, screen));
  XClearWindow(display, root);
  XFreePixmap(display, pattern);
  XCloseDisplay(display);
}
