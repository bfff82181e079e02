#include "eyedropper/x11_display_capturer.hpp"

#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "eyedropper/bulk_allocator.hpp"
#include "eyedropper/message.hpp"
#include "eyedropper/pixel_layout.hpp"
#include "eyedropper/x11_error_trap.hpp"
#include "eyedropper/x11_shm_image.hpp"
#include "platform/sealed_memfd.hpp"

namespace kestrane::eyedropper {

namespace {

struct MonitorsFreer {
  void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};
struct DatabaseFreer {
  void operator()(XrmDatabase database) const { XrmDestroyDatabase(database); }
};
struct XFreer {
  void operator()(void* data) const { XFree(data); }
};
struct ImageDestroyer {
  void operator()(XImage* image) const { XDestroyImage(image); }
};

// One display as the capture sees it: where it lies on the screen, in device pixels.
struct Area {
  std::uint32_t id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

std::uint32_t monitor_id(const XRRMonitorInfo& monitor) {
  const unsigned long xid = monitor.noutput > 0 ? monitor.outputs[0] : monitor.name;
  return static_cast<std::uint32_t>(xid);
}

bool offers_monitors(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  return XRRQueryExtension(display, &event_base, &error_base) &&
         XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5));
}

// The monitors RandR 1.5 lists; where the server lists none (no RandR, an older
// one, or no monitor at all, as some remote-desktop servers have it), the whole
// screen is one display, named by its root window.
Result<std::vector<Area>> list_displays(Display* display, Window root) {
  std::vector<Area> areas;
  if (offers_monitors(display)) {
    // An empty list comes back as null with a count of 0; a failed request, -1.
    int count = -1;
    std::unique_ptr<XRRMonitorInfo, MonitorsFreer> monitors(
        XRRGetMonitors(display, root, True, &count));
    if (count < 0) {
      return std::unexpected(
          fill_message(kListDisplaysFailed, "the X server did not answer the monitor list"));
    }
    for (const XRRMonitorInfo& m : std::span(monitors.get(), std::size_t(count))) {
      areas.push_back({monitor_id(m), m.x, m.y, m.width, m.height});
    }
  }
  if (areas.empty()) {
    // Asked anew each time: DisplayWidth and DisplayHeight keep the size the
    // connection opened with, and a remote-desktop client may resize the root since.
    Window root_again = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, root, &root_again, &x, &y, &width, &height, &border, &depth)) {
      return std::unexpected(
          fill_message(kListDisplaysFailed, "the X server did not answer the screen's size"));
    }
    areas.push_back({static_cast<std::uint32_t>(root), 0, 0, static_cast<int>(width),
                     static_cast<int>(height)});
  }
  return areas;
}

// The desktop's resources as they stand now; the copy Xlib took when the
// connection opened may be stale.
std::string resource_text(Display* display, Window root) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type,
                         &format, &count, &after, &data) != Success) {
    return {};
  }
  std::unique_ptr<unsigned char, XFreer> owned(data);
  if (!data || format != 8) return {};
  return std::string(reinterpret_cast<const char*>(data), count);
}

// Xft.dpi is what the desktop sets for the scale of its text; without it every
// display is at 1.
double xft_scale(Display* display, Window root) {
  const std::string resources = resource_text(display, root);
  if (resources.empty()) return 1.0;
  XrmInitialize();
  std::unique_ptr<_XrmHashBucketRec, DatabaseFreer> database(
      XrmGetStringDatabase(resources.c_str()));
  char* type = nullptr;
  XrmValue value{};
  if (!database || !XrmGetResource(database.get(), "Xft.dpi", "Xft.Dpi", &type, &value) ||
      !value.addr) {
    return 1.0;
  }
  const double scale = std::strtod(value.addr, nullptr) / 96.0;
  return std::isfinite(scale) && scale > 0 ? scale : 1.0;
}

// Where the toolkit scales windows, a point of the overlay and of the main page is
// that many device pixels whatever Xft.dpi says: a desktop at 200 % sets Xft.dpi to
// 192 as well, for programs that scale only their text, and counting both would
// double the scale. Xft.dpi counts only where windows are not scaled.
double display_scale(Display* display, Window root, int window_scale) {
  return window_scale > 1 ? window_scale : xft_scale(display, root);
}

PixelLayout layout_of(const XImage& image) {
  PixelLayout layout{
      .bits_per_pixel = image.bits_per_pixel,
      .bytes_per_line = static_cast<std::size_t>(image.bytes_per_line),
      .msb_first = image.byte_order == MSBFirst,
      .red_mask = static_cast<std::uint32_t>(image.red_mask),
      .green_mask = static_cast<std::uint32_t>(image.green_mask),
      .blue_mask = static_cast<std::uint32_t>(image.blue_mask),
  };
  if (image.depth == 32) {
    layout.alpha_mask = ~(layout.red_mask | layout.green_mask | layout.blue_mask);
  }
  return layout;
}

// Converted straight into a memfd, which the frame scheme hands to the overlay's
// web process as it lies; into plain memory where the system gives no memfd.
std::optional<SharedBytes> to_rgba(const XImage& image, std::uint32_t width, std::uint32_t height) {
  if (!image.data || image.bytes_per_line <= 0) return std::nullopt;
  const std::size_t size = std::size_t{width} * height * 4;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(image.data),
                                            std::size_t(image.bytes_per_line) * image.height);
  const auto convert = [&](std::span<std::uint8_t> rgba) {
    return convert_to_rgba(bytes, layout_of(image), width, height, rgba);
  };
  if (auto memfd = UnsealedMemfd::create(size)) {
    if (!convert(memfd->bytes())) return std::nullopt;
    auto sealed = std::move(*memfd).seal();
    if (!sealed) return std::nullopt;
    return std::move(*sealed);
  }
  auto plain = std::make_shared<PixelBuffer>(size);
  if (!convert(*plain)) return std::nullopt;
  return SharedBytes(plain, *plain);
}

std::optional<SharedBytes> copy_through_socket(Display* display, X11ErrorTrap& trap, Window root,
                                               const Area& area) {
  std::unique_ptr<XImage, ImageDestroyer> image(
      XGetImage(display, root, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap));
  if (trap.sync_failed() || !image) return std::nullopt;
  return to_rgba(*image, area.width, area.height);
}

// The display's segment, made anew when there is none yet or its size changed.
X11ShmImage* segment_for(std::unique_ptr<X11ShmImage>& segment, Display* display,
                         X11ErrorTrap& trap, const Area& area) {
  if (segment && (segment->width() != area.width || segment->height() != area.height)) {
    segment.reset();
  }
  if (!segment) {
    const int screen = DefaultScreen(display);
    segment = X11ShmImage::create(display, trap, DefaultVisual(display, screen),
                                  DefaultDepth(display, screen), area.width, area.height);
  }
  return segment.get();
}

}  // namespace

X11DisplayCapturer::X11DisplayCapturer(std::string display_name)
    : display_name_(std::move(display_name)) {
  X11ErrorTrap::install();
}

X11DisplayCapturer::~X11DisplayCapturer() {
  if (!display_) return;
  X11ErrorTrap trap(display_.get());
  segments_.clear();
}

Result<std::vector<DisplayCapture>> X11DisplayCapturer::capture_all_displays(
    std::chrono::milliseconds pause, int window_scale) {
  std::this_thread::sleep_for(pause);
  std::lock_guard lock(mutex_);
  if (!display_) {
    display_.reset(XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str()));
  }
  if (!display_) {
    const char* name = display_name_.empty() ? std::getenv("DISPLAY") : display_name_.c_str();
    return std::unexpected(
        fill_message(kListDisplaysFailed,
                     "cannot open the X display \"" + std::string(name ? name : "") + "\""));
  }
  return capture_locked(window_scale);
}

Result<std::vector<DisplayCapture>> X11DisplayCapturer::capture_locked(int window_scale) {
  Display* display = display_.get();
  X11ErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  auto areas = list_displays(display, root);
  if (!areas) return std::unexpected(std::move(areas.error()));

  const bool use_shm = X11ShmImage::available(display);
  const double scale = display_scale(display, root, window_scale);
  std::vector<DisplayCapture> frames;
  std::set<std::uint32_t> listed;
  for (const Area& area : *areas) {
    listed.insert(area.id);
    if (area.width <= 0 || area.height <= 0) continue;
    X11ShmImage* segment = use_shm ? segment_for(segments_[area.id], display, trap, area) : nullptr;
    std::optional<SharedBytes> pixels;
    if (!segment) {
      pixels = copy_through_socket(display, trap, root, area);
    } else if (segment->read(trap, root, area.x, area.y)) {
      pixels = to_rgba(segment->image(), area.width, area.height);
    }
    if (!pixels) continue;
    frames.push_back({std::move(*pixels), scale, area.id, static_cast<std::uint32_t>(area.width),
                      static_cast<std::uint32_t>(area.height), area.x, area.y});
  }
  std::erase_if(segments_, [&](const auto& entry) { return !listed.contains(entry.first); });
  if (frames.empty()) return std::unexpected(std::string(kEveryDisplayFailed));
  return frames;
}

}  // namespace kestrane::eyedropper
