#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/glib_ptr.hpp"
#include "common/result.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_extension_loader.hpp"
#include "shell/shell_config.hpp"

namespace kestrane {

namespace {

struct Running {
  ShellConfig config;
  std::unique_ptr<gtk::GtkShell> shell;
  std::filesystem::path extension_folder;
  // Why the program could not start; it then opens no window.
  std::optional<std::string> failure;
};

std::string display_failure(const char* display) {
  if (!display || !*display) return "cannot open display: DISPLAY is not set";
  return std::string("cannot open display ") + display;
}

// gtk_init would end the process itself without a display; the failure is the
// program's to report. The toolkit is given no command line, so DISPLAY alone
// names the display it tried.
void on_startup(GApplication*, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (!gtk_init_check(nullptr, nullptr)) {
    running->failure = display_failure(g_getenv("DISPLAY"));
    return;
  }
  auto extension = gtk::find_page_extension();
  if (!extension) {
    running->failure = extension.error();
    return;
  }
  running->extension_folder = std::move(*extension);
}

void on_activate(GApplication* app, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (running->shell) {
    // Only a second launch activates a running instance again.
    if (running->config.on_second_instance) running->config.on_second_instance(*running->shell);
    return;
  }
  running->shell = std::make_unique<gtk::GtkShell>(app, running->config, running->extension_folder);
  for (const WindowSpec& spec : running->config.windows) running->shell->open_window(spec);
  if (running->config.setup) running->config.setup(*running->shell);
}

void on_shutdown(GApplication*, gpointer data) {
  auto* running = static_cast<Running*>(data);
  if (running->shell) running->shell->save_window_state();
}

}  // namespace

Result<int> run_shell(ShellConfig config) {
  gdk_set_allowed_backends("x11");
  // A plain GApplication gives the single instance; GtkApplication would add a
  // session-manager and inhibit-portal proxy at start-up that this program never
  // uses, and on a session without a portal running it waits for one to start.
  GObjectPtr<GApplication> app(
      g_application_new(config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  Running running{std::move(config), nullptr, {}, std::nullopt};
  g_signal_connect(app.get(), "startup", G_CALLBACK(on_startup), &running);
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &running);
  g_signal_connect(app.get(), "shutdown", G_CALLBACK(on_shutdown), &running);

  GError* error = nullptr;
  if (!g_application_register(app.get(), nullptr, &error)) {
    std::string message = error->message;
    g_error_free(error);
    return std::unexpected(message);
  }
  // Only the instance that runs starts up, during registration: a second launch
  // hands itself over without needing a display.
  if (running.failure) return std::unexpected(*running.failure);
  // The command line is the program's own business: GApplication sees none of it,
  // and a second launch's arguments are never passed on.
  char program[] = "kestrane";
  char* argv[] = {program, nullptr};
  const int status = g_application_run(app.get(), 1, argv);
  running.shell.reset();
  return status;
}

}  // namespace kestrane
