#pragma once

namespace kestrane {

// GTK places and sizes windows in its own units, each the window scale in device
// pixels. Monitors on a desktop that scales windows have edges on whole units, and
// a window lands on them exactly; elsewhere a position is rounded down and a size
// up, which leaves the window less than a unit off.
constexpr int position_in_window_units(int device, int scale) {
  return device >= 0 ? device / scale : -((-device + scale - 1) / scale);
}

constexpr int size_in_window_units(int device, int scale) { return (device + scale - 1) / scale; }

}  // namespace kestrane
