/*
 * Tests `X11DisplayCapturer` against Xvfb servers started per test. A separate Xlib connection
 * (`Screen`) paints known colour patches onto the root window, and every captured pixel is
 * compared with RGBA built from the same patches. `Screen` can split the root into two RandR
 * monitors and write `RESOURCE_MANAGER` to steer Xft.dpi. `expected_rgba` and `first_difference`
 * turn a mismatch into one readable pixel. The cases cover depths 16, 24 and 30, capture with and
 * without MIT-SHM, scale from the toolkit or Xft.dpi, servers without RandR, a connection
 * reporting a stale root size, trapped X errors, and an unreachable display.
 */
#include <gtest/gtest.h>
// After the test framework: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "eyedropper/x11_display_capturer.hpp"
#include "eyedropper/x11_error_trap.hpp"
#include "eyedropper/x11_shm_image.hpp"
#include "support/stale_screen_proxy.hpp"
#include "support/xvfb_server.hpp"

namespace kestrane::eyedropper {
namespace {

using testing::StaleScreenProxy;
using testing::XvfbServer;

// The screen size, so each split monitor is 320x480.
constexpr int kWidth = 640, kHeight = 480;

struct Rgb {
  std::uint8_t r, g, b;
};

struct Patch {
  int x, y, width, height;
  Rgb colour;
};

// Distinct colours at known places: the corners of the screen, both sides of the
// boundary between the two monitors, and single pixels.
const std::vector<Patch> kPattern8 = {
    {0, 0, 1, 1, {255, 0, 0}},
    {kWidth - 1, kHeight - 1, 1, 1, {0, 255, 0}},
    {10, 20, 30, 40, {12, 34, 56}},
    {318, 100, 4, 3, {200, 100, 50}},
    {319, 200, 1, 1, {1, 2, 3}},
    {320, 200, 1, 1, {254, 253, 252}},
    {500, 300, 7, 9, {128, 64, 32}},
    {kWidth - 1, 0, 1, 1, {0, 0, 255}},
    {0, kHeight - 1, 1, 1, {255, 255, 0}},
};
// Colours every depth shows exactly: each channel fully on or off.
const std::vector<Patch> kPatternExact = {
    {0, 0, 1, 1, {255, 0, 0}},       {kWidth - 1, kHeight - 1, 1, 1, {0, 255, 0}},
    {318, 100, 4, 3, {0, 0, 255}},   {319, 200, 1, 1, {255, 255, 255}},
    {320, 200, 1, 1, {255, 0, 255}}, {500, 300, 7, 9, {0, 255, 255}},
};

// Lets the unique_ptr close the connection with XCloseDisplay.
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Its own connection to the test server, used to prepare the state the capturer then reads.
class Screen {
 public:
  // XOpenDisplay yields null when the server cannot be reached, which callers check through `get`.
  explicit Screen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
  Display* get() const { return display_.get(); }
  Window root() const { return DefaultRootWindow(display_.get()); }

  // Clears the whole screen to black, then draws the patches in order, so later patches cover
  // earlier ones. XSync returns once the server has drawn them, so a capture that follows sees the
  // pixels.
  void paint(const std::vector<Patch>& patches) {
    Display* d = display_.get();
    GC gc = XCreateGC(d, root(), 0, nullptr);
    fill(gc, 0, 0, kWidth, kHeight, {0, 0, 0});
    for (const Patch& p : patches) fill(gc, p.x, p.y, p.width, p.height, p.colour);
    XFreeGC(d, gc);
    XSync(d, False);
  }

  // Two monitors side by side. The left one takes the screen's own output, so the
  // server's automatic monitor for that output goes away.
  void split_in_two() {
    Display* d = display_.get();
    XRRScreenResources* resources = XRRGetScreenResources(d, root());
    ASSERT_NE(resources, nullptr);
    ASSERT_GT(resources->noutput, 0);
    // The first output goes to the LEFT monitor and is later expected as that monitor's id.
    output_ = resources->outputs[0];
    XRRFreeScreenResources(resources);
    set_monitor("LEFT", 0, 0, kWidth / 2, kHeight, true);
    // RIGHT has no output, so the capturer names it by its name atom, as the test's
    // `atom("RIGHT")` check expects.
    set_monitor("RIGHT", kWidth / 2, 0, kWidth / 2, kHeight, false);
  }

  void set_monitor(const char* name, int x, int y, int width, int height, bool with_output) {
    Display* d = display_.get();
    XRRMonitorInfo* monitor = XRRAllocateMonitor(d, with_output ? 1 : 0);
    monitor->name = XInternAtom(d, name, False);
    monitor->x = x;
    monitor->y = y;
    monitor->width = width;
    monitor->height = height;
    // The physical size is a quarter of the pixel size, for example 80x120 for a 320x480 monitor.
    monitor->mwidth = width / 4;
    monitor->mheight = height / 4;
    if (with_output) monitor->outputs[0] = output_;
    XRRSetMonitor(d, root(), monitor);
    XRRFreeMonitors(monitor);
    XSync(d, False);
  }

  void set_resources(const std::string& text) {
    // Replaces the root's `RESOURCE_MANAGER` string, which is where Xft.dpi is read from.
    XChangeProperty(display_.get(), root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    XSync(display_.get(), False);
  }

  RROutput output() const { return output_; }
  // With only_if_exists set to True, this returns None when the name was never interned.
  Atom atom(const char* name) const { return XInternAtom(display_.get(), name, True); }

 private:
  void fill(GC gc, int x, int y, int width, int height, Rgb c) {
    XColor colour{};
    // Multiplying by 257 widens 8 bits to 16, so 255 becomes 65535 and 1 becomes 257.
    colour.red = c.r * 257;
    colour.green = c.g * 257;
    colour.blue = c.b * 257;
    // XAllocColor stores the nearest pixel value the visual supports. At shallower depths that
    // rounds, which is why the exact pattern uses only 0 and 255.
    XAllocColor(display_.get(), DefaultColormap(display_.get(), 0), &colour);
    XSetForeground(display_.get(), gc, colour.pixel);
    XFillRectangle(display_.get(), root(), gc, x, y, width, height);
  }

  std::unique_ptr<Display, DisplayCloser> display_;
  RROutput output_ = 0;
};

// Builds opaque black for a monitor `width` pixels wide starting at `left`, with patches clipped
// to its columns and shifted by `left`. For example, the patch over x 318..321 fills columns 318
// and 319 of the left monitor, and columns 0 and 1 of the right one when `left` is 320.
std::vector<std::uint8_t> expected_rgba(const std::vector<Patch>& patches, int left, int width) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * kHeight * 4, 0);
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  for (const Patch& p : patches) {
    for (int y = p.y; y < p.y + p.height; ++y) {
      for (int x = std::max(p.x, left); x < std::min(p.x + p.width, left + width); ++x) {
        std::uint8_t* px = &rgba[(std::size_t(y) * width + (x - left)) * 4];
        px[0] = p.colour.r;
        px[1] = p.colour.g;
        px[2] = p.colour.b;
      }
    }
  }
  return rgba;
}

// The first pixel that differs, for a readable failure.
std::string first_difference(std::span<const std::uint8_t> got,
                             const std::vector<std::uint8_t>& want, int width) {
  // A size mismatch is reported on its own, since the pixels cannot be compared.
  if (got.size() != want.size()) return "size " + std::to_string(got.size());
  for (std::size_t i = 0; i < got.size(); i += 4) {
    if (std::equal(&got[i], &got[i] + 4, &want[i])) continue;
    const std::size_t pixel = i / 4;
    // The pixel index splits into column `pixel % width` and row `pixel / width`.
    return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) +
           ") is " + std::to_string(got[i]) + "," + std::to_string(got[i + 1]) + "," +
           std::to_string(got[i + 2]) + "," + std::to_string(got[i + 3]) + " not " +
           std::to_string(want[i]) + "," + std::to_string(want[i + 1]) + "," +
           std::to_string(want[i + 2]) + "," + std::to_string(want[i + 3]);
  }
  // An empty string means every pixel matched, which is what the tests compare against.
  return "";
}

struct CaptureCase {
  const char* name;
  int depth;
  bool shm;
  // Points at a pattern the depth can show exactly, either kPattern8 or kPatternExact.
  const std::vector<Patch>* pattern;
};

class X11CaptureTest : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(X11CaptureTest, TwoMonitorsComeBackPixelForPixel) {
  const CaptureCase& c = GetParam();
  std::vector<std::string> extra;
  // Turning MIT-SHM off in Xvfb makes the capturer read pixels over the socket.
  if (!c.shm) extra = {"-extension", "MIT-SHM"};
  XvfbServer server(
      std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x" + std::to_string(c.depth),
      extra);
  // An empty name means Xvfb could not start at this depth.
  if (server.name().empty()) GTEST_SKIP() << "Xvfb does not offer depth " << c.depth;
  Screen screen(server.name());
  ASSERT_NE(screen.get(), nullptr);
  screen.split_in_two();
  screen.paint(*c.pattern);

  X11DisplayCapturer capturer(server.name());
  auto frames = capturer.capture_all_displays(std::chrono::milliseconds(0), 1);
  ASSERT_TRUE(frames) << frames.error();
  ASSERT_EQ(frames->size(), 2u);
  // Capture order is not fixed, so the monitor at x 0 is taken as the left one.
  const DisplayCapture& left = (*frames)[0].x == 0 ? (*frames)[0] : (*frames)[1];
  const DisplayCapture& right = (*frames)[0].x == 0 ? (*frames)[1] : (*frames)[0];

  EXPECT_EQ(left.id, static_cast<std::uint32_t>(screen.output()));
  EXPECT_EQ(right.id, static_cast<std::uint32_t>(screen.atom("RIGHT")));
  EXPECT_EQ(right.x, kWidth / 2);
  for (const DisplayCapture* frame : {&left, &right}) {
    EXPECT_EQ(frame->width, std::uint32_t(kWidth / 2));
    EXPECT_EQ(frame->height, std::uint32_t(kHeight));
    EXPECT_EQ(frame->y, 0);
    EXPECT_EQ(frame->scale_factor, 1.0);
    EXPECT_EQ(first_difference(frame->pixels.span(),
                               expected_rgba(*c.pattern, frame->x, kWidth / 2), kWidth / 2),
              "")
        << "monitor at x " << frame->x;
    // Captured into a sealed memfd, which a page's fetch takes as it lies.
    EXPECT_EQ(::fcntl(frame->pixels.sealed_fd(), F_GET_SEALS),
              F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  }
}

// Each instance is named after its case, for example Depths/X11CaptureTest/depth16.
INSTANTIATE_TEST_SUITE_P(Depths, X11CaptureTest,
                         ::testing::Values(CaptureCase{"depth24_shm", 24, true, &kPattern8},
                                           CaptureCase{"depth24_socket", 24, false, &kPattern8},
                                           CaptureCase{"depth16", 16, true, &kPatternExact},
                                           CaptureCase{"depth30", 30, true, &kPatternExact}),
                         [](const auto& info) { return std::string(info.param.name); });

class X11CaptureScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.name().empty()) GTEST_SKIP() << "Xvfb did not start";
    screen = std::make_unique<Screen>(server.name());
    screen->split_in_two();
    screen->paint(kPattern8);
  }

  Result<std::vector<DisplayCapture>> capture(int window_scale = 1) {
    // A fresh capturer and connection per call, so each reads the resources as they are set at
    // that moment.
    return X11DisplayCapturer(server.name())
        .capture_all_displays(std::chrono::milliseconds(0), window_scale);
  }

  // Each test gets its own 24-bit server, started when the fixture is built.
  XvfbServer server{"640x480x24"};
  std::unique_ptr<Screen> screen;
};

struct ScaleCase {
  const char* resources;
  int window_scale;
  double scale;
};

// Where the toolkit scales windows, its scale is the displays' scale, whatever
// Xft.dpi says; elsewhere Xft.dpi is.
const std::vector<ScaleCase> kScaleCases = {
    {"Xft.dpi:\t144\n", 1, 1.5}, {"Xft.antialias:\t1\nXft.dpi:\t192\n", 1, 2.0},
    {"Xft.dpi:\t0\n", 1, 1.0},   {"Xft.dpi:\tnan\n", 1, 1.0},
    {"Xft.dpi:\t-96\n", 1, 1.0}, {"Xft.antialias:\t1\n", 2, 2.0},
    {"Xft.dpi:\t96\n", 2, 2.0},  {"Xft.dpi:\t192\n", 2, 2.0},
    {"Xft.dpi:\t288\n", 2, 2.0}, {"Xft.dpi:\t144\n", 3, 3.0},
};

// Xft.dpi is divided by 96, so 144 gives 1.5 and 192 gives 2.0. Zero, nan and negative values fall
// back to 1.0. Any window scale above 1 wins over the dpi, so 288 at window scale 2 still gives
// 2.0.
TEST_F(X11CaptureScreenTest, ScaleFollowsTheToolkitThenXftDpiAndFallsBackToOne) {
  for (const ScaleCase& c : kScaleCases) {
    screen->set_resources(c.resources);
    auto frames = capture(c.window_scale);
    ASSERT_TRUE(frames) << frames.error();
    for (const DisplayCapture& frame : *frames) {
      EXPECT_EQ(frame.scale_factor, c.scale)
          << c.resources << " at window scale " << c.window_scale;
    }
  }
}

// Some VNC and remote-desktop servers offer no RandR at all.
TEST(X11CaptureWithoutRandrTest, TheWholeScreenIsOneDisplayNamedByItsRoot) {
  XvfbServer server("640x480x24", {"-extension", "RANDR"});
  if (server.name().empty()) GTEST_SKIP() << "Xvfb did not start";
  Screen screen(server.name());
  ASSERT_NE(screen.get(), nullptr);
  int event_base = 0, error_base = 0;
  // Confirms the server really lacks RandR before the capture is tested.
  ASSERT_FALSE(XRRQueryExtension(screen.get(), &event_base, &error_base));
  screen.paint(kPattern8);

  X11DisplayCapturer capturer(server.name());
  // Case 0 gives 1.5 from Xft.dpi 144, and case 6 gives 2.0 from window scale 2 despite dpi 96.
  for (const ScaleCase& c : {kScaleCases[0], kScaleCases[6]}) {
    screen.set_resources(c.resources);
    auto frames = capturer.capture_all_displays(std::chrono::milliseconds(0), c.window_scale);
    ASSERT_TRUE(frames) << frames.error();
    ASSERT_EQ(frames->size(), 1u);
    const DisplayCapture& frame = frames->front();
    // With no monitors to list, the root window's id names the single display.
    EXPECT_EQ(frame.id, static_cast<std::uint32_t>(screen.root()));
    EXPECT_EQ(std::tuple(frame.x, frame.y, frame.width, frame.height),
              std::tuple(0, 0, std::uint32_t(kWidth), std::uint32_t(kHeight)));
    EXPECT_EQ(frame.scale_factor, c.scale) << c.resources << " at window scale " << c.window_scale;
    EXPECT_EQ(first_difference(frame.pixels.span(), expected_rgba(kPattern8, 0, kWidth), kWidth),
              "");
  }
}

// A remote-desktop client resizes the root while the capturer's connection stays
// open; the proxy gives the connection the size from before.
TEST(X11CaptureWithoutRandrTest, TheWholeScreenIsTheRootsSizeNowNotWhenTheConnectionOpened) {
  XvfbServer server("640x480x24", {"-extension", "RANDR"});
  if (server.name().empty()) GTEST_SKIP() << "Xvfb did not start";
  Screen screen(server.name());
  ASSERT_NE(screen.get(), nullptr);
  screen.paint(kPattern8);

  struct SizeBefore {
    const char* name;
    int width, height;
  };
  for (const SizeBefore& before : {SizeBefore{"grown since", kWidth / 2, kHeight / 2},
                                   SizeBefore{"shrunk since", kWidth * 2, kHeight * 2}}) {
    SCOPED_TRACE(before.name);
    // The proxy reports the root as half or double its real size when the connection is set up.
    StaleScreenProxy proxy(server.name(), before.width, before.height);
    ASSERT_FALSE(proxy.name().empty());
    X11DisplayCapturer capturer(proxy.name());
    auto frames = capturer.capture_all_displays(std::chrono::milliseconds(0), 1);
    ASSERT_TRUE(frames) << frames.error();
    ASSERT_EQ(frames->size(), 1u);
    const DisplayCapture& frame = frames->front();
    // The frame matches the real 640x480 root, so the capturer asks the server for the root's size
    // at capture time.
    EXPECT_EQ(std::tuple(frame.x, frame.y, frame.width, frame.height),
              std::tuple(0, 0, std::uint32_t(kWidth), std::uint32_t(kHeight)));
    EXPECT_EQ(first_difference(frame.pixels.span(), expected_rgba(kPattern8, 0, kWidth), kWidth),
              "");
  }
}

TEST_F(X11CaptureScreenTest, AFailedCopyIsTrappedNotFatal) {
  // Past the right edge of the screen the server answers BadMatch, which Xlib's own
  // handler would turn into the end of the process.
  Display* display = screen->get();
  // The trap is installed on the Screen connection for the failing calls below.
  X11ErrorTrap trap(display);
  // Columns 600 to 699 run past the 640-wide screen.
  XImage* image = XGetImage(display, screen->root(), 600, 0, 100, 100, AllPlanes, ZPixmap);
  EXPECT_EQ(image, nullptr);
  EXPECT_TRUE(trap.sync_failed());
  // A second check finds no new failure, so each failure is reported only once.
  EXPECT_FALSE(trap.sync_failed()) << "each failure is reported once";

  const int depth = DefaultDepth(display, 0);
  auto shm = X11ShmImage::create(display, trap, DefaultVisual(display, 0), depth, 100, 100);
  ASSERT_NE(shm, nullptr);
  // A failed read leaves the same shared image usable for the next read.
  EXPECT_FALSE(shm->read(trap, screen->root(), 600, 0));
  EXPECT_TRUE(shm->read(trap, screen->root(), 0, 0));
}

TEST(X11CaptureFailureTest, AnUnreachableDisplayCannotBeListed) {
  // No server is listening on display :4999.
  auto frames = X11DisplayCapturer(":4999").capture_all_displays(std::chrono::milliseconds(0), 1);
  ASSERT_FALSE(frames);
  EXPECT_EQ(frames.error(), "Could not list displays: cannot open the X display \":4999\"");
}

}  // namespace
}  // namespace kestrane::eyedropper
