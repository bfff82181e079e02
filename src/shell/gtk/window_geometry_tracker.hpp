#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "shell/window_state.hpp"

namespace kestrane::gtk {

// Restores a window's saved geometry when it is created and keeps its last normal
// geometry (neither maximized nor minimized) and maximized flag for saving at exit.
class WindowGeometryTracker {
 public:
  WindowGeometryTracker(GtkWindow* window, std::filesystem::path file,
                        std::pair<int, int> min_size);
  ~WindowGeometryTracker();
  WindowGeometryTracker(const WindowGeometryTracker&) = delete;
  WindowGeometryTracker& operator=(const WindowGeometryTracker&) = delete;

  void save() const;

 private:
  void restore(std::pair<int, int> min_size);
  // None while the window is maximized, minimized or has no surface.
  std::optional<WindowGeometry> normal_geometry() const;
  void sample();
  void settle_later();
  void cancel_settle();

  static gboolean on_configure(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  GtkWindow* window_;
  std::filesystem::path file_;
  std::optional<WindowGeometry> geometry_;
  // What the last configure showed, before it settled.
  std::optional<WindowGeometry> latest_;
  bool normal_ = true;
  guint settle_timer_ = 0;
};

}  // namespace kestrane::gtk
