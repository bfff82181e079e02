/*
 * Reads, checks, fits and writes the main window's geometry as a small JSON document keyed by
 * kMainWindowLabel. parse_window_state and serialize_window_state convert between text and
 * WindowGeometry. load_window_state and save_window_state add the file handling, and saving
 * replaces the file through a temporary copy. place_saved_window then fits a loaded geometry to
 * the current monitors before it is applied.
 */
#include "shell/window_state.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "common/json.hpp"
#include "shell/shell.hpp"

namespace kestrane {

namespace {

// Without monitors to measure, no window is made larger than this.
constexpr int kLargestSize = 16384;
// The height of the strip along a window's top edge that must stay reachable.
constexpr int kGrabStrip = 40;

// Yields nullopt for a missing key, for a value that is not an integer number, or for an integer
// that does not fit in int, such as 3000000000.
std::optional<int> read_int(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  const auto value = found->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// Strict comparisons make rectangles that only share an edge count as apart: a at x 0 with width
// 100 does not overlap b at x 100.
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

bool window_state_filter(std::string_view label) { return label == kMainWindowLabel; }

std::optional<WindowGeometry> parse_window_state(std::string_view text) {
  // Parses with exceptions turned off, so malformed text is caught by the is_object check rather
  // than throwing.
  const Json document = Json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  const auto main = document.find(kMainWindowLabel);
  if (main == document.end() || !main->is_object()) return std::nullopt;
  const auto x = read_int(*main, "x");
  const auto y = read_int(*main, "y");
  const auto width = read_int(*main, "width");
  const auto height = read_int(*main, "height");
  const auto maximized = main->find("maximized");
  // Zero or negative sizes are rejected. Negative x and y are kept, since monitors can lie left of
  // or above the origin.
  if (!x || !y || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  if (maximized == main->end() || !maximized->is_boolean()) return std::nullopt;
  return WindowGeometry{*x, *y, *width, *height, maximized->get<bool>()};
}

std::string serialize_window_state(const WindowGeometry& geometry) {
  Json main;
  main["x"] = geometry.x;
  main["y"] = geometry.y;
  main["width"] = geometry.width;
  main["height"] = geometry.height;
  main["maximized"] = geometry.maximized;
  Json document;
  document[kMainWindowLabel] = std::move(main);
  return document.dump();
}

WindowPlacement place_saved_window(const WindowGeometry& saved,
                                   std::span<const ScreenRect> monitors,
                                   std::pair<int, int> min_size) {
  // With no monitors the cap is kLargestSize. Otherwise the cap starts at 0 and becomes the
  // largest monitor width and the largest monitor height, each found separately.
  int max_width = monitors.empty() ? kLargestSize : 0;
  int max_height = monitors.empty() ? kLargestSize : 0;
  for (const ScreenRect& monitor : monitors) {
    max_width = std::max(max_width, monitor.width);
    max_height = std::max(max_height, monitor.height);
  }
  WindowPlacement placement;
  // Clamps down to the largest monitor, then up to the minimum, so the minimum wins when it is
  // larger. With a 1920-wide monitor and a minimum of 800, a saved width of 3000 gives 1920 and
  // 500 gives 800.
  placement.width = std::max(std::min(saved.width, max_width), min_size.first);
  placement.height = std::max(std::min(saved.height, max_height), min_size.second);
  placement.maximized = saved.maximized;
  // Only a kGrabStrip-high strip at the saved top-left, at the clamped width, must touch a
  // monitor. If it misses, position stays empty. With no monitors, any_of is false, so no position
  // is kept.
  const ScreenRect top_strip{saved.x, saved.y, placement.width, kGrabStrip};
  if (std::ranges::any_of(monitors, [&](const ScreenRect& m) { return overlaps(top_strip, m); })) {
    placement.position = std::pair{saved.x, saved.y};
  }
  return placement;
}

std::optional<WindowGeometry> load_window_state(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  // A missing or unopenable file gives nullopt, just as unparsable text does.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return parse_window_state(text.str());
}

bool save_window_state(const std::filesystem::path& file, const WindowGeometry& geometry) {
  std::error_code error;
  // Errors here are ignored. A directory that cannot be made shows up as the write or rename
  // failing below.
  std::filesystem::create_directories(file.parent_path(), error);
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << serialize_window_state(geometry);
    // Returns before the rename when the stream failed, so the existing file keeps its contents.
    // The block closes the stream before the rename.
    if (!out.flush()) return false;
  }
  // The rename swaps in the new file in one step, and its error alone decides the result.
  std::filesystem::rename(temporary, file, error);
  return !error;
}

}  // namespace kestrane
