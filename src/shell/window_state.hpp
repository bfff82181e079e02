#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace kestrane {

// The main window's last normal geometry and whether it was maximized.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
};

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where and how large a restored window is made.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<std::pair<int, int>> position;  // none: the system places it
  bool maximized = false;
};

inline constexpr std::string_view kWindowStateFile = ".window-state.json";

// Only the window labelled exactly "main" is saved and restored.
bool window_state_filter(std::string_view label);

// Reads the saved geometry of "main"; nullopt for anything unreadable.
std::optional<WindowGeometry> parse_window_state(std::string_view text);
std::string serialize_window_state(const WindowGeometry& geometry);

// Makes saved geometry safe to apply on today's monitors: the size is kept within
// the minimum and the largest monitor, and the position only when the window's
// top edge would land on a monitor, so a window can never open out of reach.
WindowPlacement place_saved_window(const WindowGeometry& saved,
                                   std::span<const ScreenRect> monitors,
                                   std::pair<int, int> min_size);

std::optional<WindowGeometry> load_window_state(const std::filesystem::path& file);
// Writes through a temporary file so a failed write never leaves a torn file.
bool save_window_state(const std::filesystem::path& file, const WindowGeometry& geometry);

}  // namespace kestrane
