/*
 * Declares the desktop shell on GTK 3 and WebKitGTK. The Shell interface methods may be called
 * from any thread and post their work to the window thread, while open_window, save_window_state
 * and the private handlers run on that thread. Each window is kept in windows_ under its label,
 * pairing its GTK window with its web view. A page's call passes through reader_ for parsing and
 * is answered through a shared PendingReply.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/glib_ptr.hpp"
#include "common/result.hpp"
#include "shell/gtk/message_reader.hpp"
#include "shell/gtk/pending_reply.hpp"
#include "shell/gtk/window_geometry_tracker.hpp"
#include "shell/invocation_message.hpp"
#include "shell/shell.hpp"
#include "shell/shell_config.hpp"

namespace kestrane::gtk {

// The shell on GTK 3 and WebKitGTK. Lives on the window thread; the Shell
// methods may be called from any thread and post their work to it.
class GtkShell final : public Shell {
 public:
  // `extension_folder` holds the page extension that carries every page command.
  GtkShell(GApplication* app, const ShellConfig& config,
           const std::filesystem::path& extension_folder);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  void request(std::string label, WindowRequest request) override;
  std::future<Result<void>> create_window(WindowSpec spec) override;
  bool has_window(const std::string& label) override;
  std::vector<std::string> window_labels() override;
  void emit(std::string event, Json payload) override;
  std::future<int> window_scale() override;

  // Window-thread only.
  Result<void> open_window(const WindowSpec& spec);
  void save_window_state() const;

 private:
  struct Window {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
  };

  void register_schemes();
  WebKitWebView* new_web_view(const std::string& label);
  void forget_window(const std::string& label);
  void carry_out(const std::string& label, const WindowRequest& request);
  void on_invoke(const std::string& label, WebKitUserMessage* message);
  void dispatch(const std::string& label, Result<InvocationMessage> parsed,
                std::shared_ptr<PendingReply> pending);
  void on_drag(const std::string& label);
  void answer_scheme(const std::string& scheme, WebKitURISchemeRequest* request);
  std::vector<std::string> byte_schemes() const;

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer);

  GApplication* app_;
  // A reference, so the ShellConfig must outlive the shell.
  const ShellConfig& config_;
  // Every page's style sheet naming the system font; empty without one.
  const std::string system_font_style_;
  WebKitWebContext* context_ = nullptr;
  bool shared_bodies_ = false;
  // Window-thread state, keyed by window label.
  std::map<std::string, Window> windows_;
  // A single tracker, so at most one window's geometry is restored and saved.
  std::unique_ptr<WindowGeometryTracker> geometry_tracker_;
  MessageReader reader_;

  // Guards labels_, which has_window and window_labels read from any thread, while windows_ stays
  // on the window thread.
  std::mutex labels_mutex_;
  std::set<std::string> labels_;
};

}  // namespace kestrane::gtk
