#include "platform/launch.hpp"

#include <gio/gio.h>

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include "common/glib_ptr.hpp"

namespace kestrane::platform {

namespace {

constexpr const char* file_manager = "org.freedesktop.FileManager1";
constexpr const char* file_manager_path = "/org/freedesktop/FileManager1";

void start_xdg_open(const std::string& argument) {
  std::string program = "xdg-open";
  std::string arg = argument;
  std::array<gchar*, 3> argv{program.data(), arg.data(), nullptr};
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so nothing is
  // left waiting on us; a failure to start is of no interest to the caller.
  GError* raw = nullptr;
  g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                &raw);
  const GErrorPtr ignored(raw);
}

void open_folder_of(const std::filesystem::path& file) {
  start_xdg_open(file.parent_path().string());
}

// Owned by whichever callback runs next; handed on or freed there.
struct Reveal {
  std::filesystem::path file;
  GCharPtr uri;
};

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  const GErrorPtr error(raw);
  if (reply) {
    g_variant_unref(reply);
    return;
  }
  open_folder_of(reveal->file);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GError* raw = nullptr;
  const GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &raw));
  const GErrorPtr error(raw);
  if (!bus) {
    open_folder_of(reveal->file);
    return;
  }
  const std::array<const gchar*, 2> uris{reveal->uri.get(), nullptr};
  GVariant* items = g_variant_new("(^ass)", uris.data(), "");
  // Asynchronous throughout: a slow or hung file manager must not stall the window thread.
  g_dbus_connection_call(bus.get(), file_manager, file_manager_path, file_manager, "ShowItems",
                         items, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown,
                         reveal.release());
}

}  // namespace

void open_url(const std::string& address) { start_xdg_open(address); }

void reveal_file(const std::string& path) {
  std::error_code failed;
  // Absolute, so that a file URI can be made and no relative path reads as an option.
  auto reveal = std::make_unique<Reveal>();
  reveal->file = std::filesystem::absolute(path, failed);
  if (failed) return;
  reveal->uri.reset(g_filename_to_uri(reveal->file.c_str(), nullptr, nullptr));
  if (!reveal->uri) {
    open_folder_of(reveal->file);
    return;
  }
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

}  // namespace kestrane::platform
