/*
 * Keeps a window's placement across runs. The constructor applies the saved geometry and then
 * listens for configure, window-state and destroy signals. Each configure stores the current
 * normal geometry in latest_ and restarts a settle timer. Only after kSettleMs pass with no
 * further configure does sample copy the geometry into geometry_, the value that save writes.
 * Maximizing cancels a pending sample and sets the saved flag, and destroy adopts latest_ if the
 * window ended in a normal state.
 */
#include "shell/gtk/window_geometry_tracker.hpp"

#include <vector>

namespace kestrane::gtk {

namespace {

// A window manager moves and resizes a window in several steps on its way to
// maximized; only geometry that has held this long counts as the normal one.
constexpr guint kSettleMs = 150;

// In any of these states the size and position are not the window's own, so they are never
// recorded.
constexpr auto kNotNormal =
    static_cast<GdkWindowState>(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED |
                                GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED);

std::vector<ScreenRect> monitor_rects(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  std::vector<ScreenRect> rects;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
    rects.push_back({area.x, area.y, area.width, area.height});
  }
  return rects;
}

}  // namespace

WindowGeometryTracker::WindowGeometryTracker(GtkWindow* window, std::filesystem::path file,
                                             std::pair<int, int> min_size)
    : window_(window), file_(std::move(file)) {
  restore(min_size);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

WindowGeometryTracker::~WindowGeometryTracker() {
  cancel_settle();
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
}

void WindowGeometryTracker::restore(std::pair<int, int> min_size) {
  const auto saved = load_window_state(file_);
  if (!saved) return;
  // The saved geometry is fitted through place_saved_window against the current monitor rectangles
  // and min_size, and its result is applied to the window.
  const WindowPlacement placement = place_saved_window(*saved, monitor_rects(window_), min_size);
  gtk_window_set_default_size(window_, placement.width, placement.height);
  if (placement.position) {
    gtk_window_move(window_, placement.position->first, placement.position->second);
  }
  if (placement.maximized) gtk_window_maximize(window_);
  // Without a position, x and y are stored as 0, 0 so that geometry_ is set and save still writes
  // it even if the window never settles.
  const auto [x, y] = placement.position.value_or(std::pair{0, 0});
  geometry_ = WindowGeometry{x, y, placement.width, placement.height, placement.maximized};
}

std::optional<WindowGeometry> WindowGeometryTracker::normal_geometry() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface || (gdk_window_get_state(surface) & kNotNormal)) return std::nullopt;
  WindowGeometry geometry{0, 0, 0, 0, false};
  gtk_window_get_position(window_, &geometry.x, &geometry.y);
  gtk_window_get_size(window_, &geometry.width, &geometry.height);
  return geometry;
}

void WindowGeometryTracker::sample() {
  // The timer removes itself by returning G_SOURCE_REMOVE, so its id is cleared first and
  // cancel_settle never removes a dead source.
  settle_timer_ = 0;
  if (auto geometry = normal_geometry()) geometry_ = geometry;
}

void WindowGeometryTracker::settle_later() {
  // Restarting on every configure delays sampling until the events stop. For example, a drag that
  // sends a configure every 20 ms is sampled 150 ms after its last one.
  cancel_settle();
  settle_timer_ = g_timeout_add(
      kSettleMs,
      [](gpointer self) -> gboolean {
        static_cast<WindowGeometryTracker*>(self)->sample();
        return G_SOURCE_REMOVE;
      },
      this);
}

void WindowGeometryTracker::cancel_settle() {
  if (settle_timer_) g_source_remove(settle_timer_);
  settle_timer_ = 0;
}

gboolean WindowGeometryTracker::on_configure(GtkWidget*, GdkEvent*, gpointer self) {
  auto* tracker = static_cast<WindowGeometryTracker*>(self);
  // latest_ becomes empty while the window is not normal, so a destroy then keeps the settled
  // geometry.
  tracker->latest_ = tracker->normal_geometry();
  tracker->settle_later();
  // FALSE lets GTK's own handling of the event go on.
  return FALSE;
}

gboolean WindowGeometryTracker::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* tracker = static_cast<WindowGeometryTracker*>(self);
  const bool maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  // Stored because on_destroy can no longer ask the surface for its state.
  tracker->normal_ = !(event->new_window_state & kNotNormal);
  // Steps on the way to maximized are not the normal geometry.
  if (maximized) tracker->cancel_settle();
  // Only the flag changes; the last normal size and position stay, so the next run can unmaximize
  // to them.
  if (tracker->geometry_) tracker->geometry_->maximized = maximized;
  return FALSE;
}

// By now the window has no surface left to ask. Whatever was settling, a window
// closed while neither maximized nor minimized keeps the geometry it had last.
void WindowGeometryTracker::on_destroy(GtkWidget*, gpointer self) {
  auto* tracker = static_cast<WindowGeometryTracker*>(self);
  if (tracker->normal_ && tracker->latest_) tracker->geometry_ = tracker->latest_;
  tracker->cancel_settle();
  // Cleared so the destructor does not disconnect from a destroyed widget.
  tracker->window_ = nullptr;
}

void WindowGeometryTracker::save() const {
  // Nothing is written when no state was loaded and no geometry ever settled.
  if (geometry_) save_window_state(file_, *geometry_);
}

}  // namespace kestrane::gtk
