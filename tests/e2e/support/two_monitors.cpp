// Splits the X screen into two side-by-side RandR monitors, LEFT and RIGHT, and
// paints the given rectangles, in order, as the root window's background. Prints
// "ready" with the two monitors' display ids (the left one's is the screen's output,
// the right one's its name atom) and holds its connection until stdin
// closes, then puts the screen back.
//
//   two_monitors X,Y,WIDTH,HEIGHT,0xRRGGBB ...
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rectangle {
  int x, y, width, height;
  unsigned long colour;
};

bool parse(const std::string& text, Rectangle& rectangle) {
  std::istringstream in(text);
  char comma[4];
  std::string colour;
  in >> rectangle.x >> comma[0] >> rectangle.y >> comma[1] >> rectangle.width >> comma[2] >>
      rectangle.height >> comma[3] >> colour;
  if (!in.eof() || std::string(comma, 4) != ",,,,") return false;
  rectangle.colour = std::stoul(colour, nullptr, 16);
  return true;
}

Atom set_monitor(Display* display, Window root, const char* name, int x, int width, int height,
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
  const Atom atom = monitor->name;
  XRRFreeMonitors(monitor);
  return atom;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Rectangle> rectangles(argc - 1);
  for (int i = 1; i < argc; ++i) {
    if (!parse(argv[i], rectangles[i - 1])) {
      std::fputs("usage: two_monitors X,Y,WIDTH,HEIGHT,0xRRGGBB ...\n", stderr);
      return 2;
    }
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);

  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  const RROutput output = resources && resources->noutput > 0 ? resources->outputs[0] : 0;
  if (resources) XRRFreeScreenResources(resources);
  // The left monitor takes the screen's own output, so the automatic one goes.
  const Atom left = set_monitor(display, root, "LEFT", 0, width / 2, height, output);
  const Atom right = set_monitor(display, root, "RIGHT", width / 2, width / 2, height, 0);

  const Pixmap pattern = XCreatePixmap(display, root, width, height, DefaultDepth(display, screen));
  GC gc = XCreateGC(display, pattern, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  XFillRectangle(display, pattern, gc, 0, 0, width, height);
  for (const Rectangle& r : rectangles) {
    XSetForeground(display, gc, r.colour);
    XFillRectangle(display, pattern, gc, r.x, r.y, r.width, r.height);
  }
  XSetWindowBackgroundPixmap(display, root, pattern);
  XClearWindow(display, root);
  XFreeGC(display, gc);
  XSync(display, False);
  std::cout << "ready " << (output ? output : left) << " " << right << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XRRDeleteMonitor(display, root, left);
  XRRDeleteMonitor(display, root, right);
  XSetWindowBackground(display, root, BlackPixel(display, screen));
  XClearWindow(display, root);
  XFreePixmap(display, pattern);
  XCloseDisplay(display);
}
