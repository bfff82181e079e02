/*
 * Runs the application's windows on GTK and WebKitGTK. One web context serves the app's own scheme
 * and every configured byte scheme, each view gets the page API script and the system font style,
 * and messages from pages are routed to the configured commands. The entry points meant for other
 * threads (create_window, request, emit, window_scale) post their work to the main thread with
 * post_to_main and return results through futures. windows_ maps labels to GTK objects and is used
 * from main-thread callbacks and posted tasks, while labels_ mirrors its keys under labels_mutex_
 * so that has_window and window_labels can answer from any thread. Signal handlers reach the shell
 * through heap Binding objects that GLib frees when the handler goes away.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <filesystem>
#include <memory>
#include <vector>

#include "common/glib_ptr.hpp"
#include "common/result.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/page_extension_loader.hpp"
#include "shell/gtk/pending_reply.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/shared_bodies.hpp"
#include "shell/gtk/system_ui_family.hpp"
#include "shell/invocation_message.hpp"
#include "shell/invoke_messages.hpp"
#include "shell/page_api.hpp"
#include "shell/page_assets.hpp"
#include "shell/system_font.hpp"
#include "shell/window_units.hpp"

namespace kestrane::gtk {

namespace {

constexpr std::string_view kAppScheme = "kestrane";

// What a signal handler needs to know about the window it serves.
struct Binding {
  GtkShell* shell;
  // Says which entry of windows_ the handler acts on, since every window shares the one shell.
  std::string label;
};

// Passed as the GClosureNotify of each connection, so GLib deletes the Binding once the handler is
// disconnected or its object is finalized; the unique_ptr temporary performs the delete.
void free_binding(gpointer data, GClosure*) {
  std::unique_ptr<Binding>(static_cast<Binding*>(data));
}

// One per registered scheme, owned by WebKit through the destroy callback given with it, so that
// answer_scheme learns which scheme a request arrived on.
struct SchemeBinding {
  GtkShell* shell;
  std::string scheme;
};

// The per-user data folder for this application under GLib's user data directory; the window state
// file is kept here too.
std::filesystem::path data_folder(const std::string& identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

}  // namespace

GtkShell::GtkShell(GApplication* app, const ShellConfig& config,
                   const std::filesystem::path& extension_folder)
    : app_(app), config_(config), system_font_style_(system_font_style(system_ui_family())) {
  const std::filesystem::path data = data_folder(config_.identifier);
  const std::filesystem::path cache =
      std::filesystem::path(g_get_user_cache_dir()) / config_.identifier;
  // Website data and cache sit under the application's identifier, apart from those of other
  // WebKit programs; the GObjectPtr drops this function's own reference when the constructor ends.
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  context_ = webkit_web_context_new_with_website_data_manager(manager.get());
  // Shared-memory bodies are turned on only when byte schemes exist whose responses could use
  // them.
  shared_bodies_ = config_.shared_memory_bodies && !config_.schemes.empty();
  load_page_extension(context_, extension_folder, std::string(kAppScheme), shared_bodies_);
  register_schemes();
  // WebKit starts automation sessions only after this is allowed; on_automation_started then names
  // each session and supplies the view it drives.
  if (config_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
}

// Drops the reference the constructor received from
// webkit_web_context_new_with_website_data_manager.
GtkShell::~GtkShell() { g_object_unref(context_); }

void GtkShell::register_schemes() {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  std::vector<std::string> schemes = byte_schemes();
  // The app scheme comes first, then the configured byte schemes in config order, e.g. for
  // configured schemes a and b the list is kestrane, a, b.
  schemes.insert(schemes.begin(), std::string(kAppScheme));
  for (const std::string& scheme : schemes) {
    // The capture-less lambdas convert to the C function pointers the API takes; WebKit keeps the
    // SchemeBinding and calls the last lambda to delete it.
    webkit_web_context_register_uri_scheme(
        context_, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          const auto* binding = static_cast<SchemeBinding*>(data);
          binding->shell->answer_scheme(binding->scheme, request);
        },
        std::make_unique<SchemeBinding>(SchemeBinding{this, scheme}).release(),
        [](gpointer data) { std::unique_ptr<SchemeBinding>(static_cast<SchemeBinding*>(data)); });
    // Registering each scheme as secure and CORS-enabled lets pages from the app scheme fetch from
    // the byte schemes and use features that need a secure origin.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

// Only the configured byte scheme names, in config order, without the app scheme.
std::vector<std::string> GtkShell::byte_schemes() const {
  std::vector<std::string> schemes;
  for (const auto& [scheme, handler] : config_.schemes) schemes.push_back(scheme);
  return schemes;
}

// Each request is finished exactly once: the app scheme serves page assets, a byte scheme goes to
// its handler with the full URI and the path, and anything else gets a not-found response.
void GtkShell::answer_scheme(const std::string& scheme, WebKitURISchemeRequest* request) {
  const std::string path = webkit_uri_scheme_request_get_path(request);
  if (scheme == kAppScheme) {
    // With no pages configured, every path on the app scheme is not found.
    auto asset = config_.pages ? load_page_asset(*config_.pages, path) : std::nullopt;
    if (!asset) return finish_scheme_request(request, not_found_response());
    return finish_scheme_request(
        request, {200, {{"Content-Type", asset->content_type}}, std::move(asset->bytes)});
  }
  for (const auto& [name, handler] : config_.schemes) {
    if (name == scheme) {
      return finish_scheme_request(request,
                                   handler({webkit_uri_scheme_request_get_uri(request), path}));
    }
  }
  finish_scheme_request(request, not_found_response());
}

WebKitWebView* GtkShell::new_web_view(const std::string& label) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Injected into the top frame at document start, so the page API exists before any page script
  // runs; the byte scheme names are passed only while shared bodies are on.
  WebKitUserScript* script = webkit_user_script_new(
      page_api_script(config_.version, shared_bodies_ ? byte_schemes() : std::vector<std::string>{})
          .c_str(),
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager now holds the script, so this function's reference is dropped.
  webkit_user_script_unref(script);
  if (!system_font_style_.empty()) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        system_font_style_.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  // A message on kDragHandler from this view starts a window move of the window with this view's
  // label.
  webkit_user_content_manager_register_script_message_handler(content, kDragHandler);
  g_signal_connect_data(content, (std::string("script-message-received::") + kDragHandler).c_str(),
                        G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer data) {
                          const auto* binding = static_cast<Binding*>(data);
                          binding->shell->on_drag(binding->label);
                        }),
                        std::make_unique<Binding>(Binding{this, label}).release(), free_binding,
                        GConnectFlags{});
  // A window opened beside the main one shares its web process, and with it the
  // context and automation: starting a process costs more than many a page it
  // would show, and an overlay has a frame to paint.
  const auto main = windows_.find(std::string(kMainWindowLabel));
  // The main view is found by label; the main window itself, or any window opened while no main
  // window exists, gets the shell's context and the automation flag directly.
  auto* view = WEBKIT_WEB_VIEW(
      label != kMainWindowLabel && main != windows_.end()
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", main->second.view,
                         "user-content-manager", content, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                         content, "is-controlled-by-automation", config_.automation ? TRUE : FALSE,
                         nullptr));
  // The view now holds the content manager, so the reference from webkit_user_content_manager_new
  // is dropped.
  g_object_unref(content);
  // No user data is needed, since the policy check looks only at the request's URI.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect_data(
      view, "user-message-received",
      G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer data) -> gboolean {
        // FALSE leaves messages with other names to other handlers; TRUE claims the invoke
        // message, so on_invoke alone answers it.
        if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
        const auto* binding = static_cast<Binding*>(data);
        binding->shell->on_invoke(binding->label, message);
        return TRUE;
      }),
      std::make_unique<Binding>(Binding{this, label}).release(), free_binding, GConnectFlags{});
  if (shared_bodies_) serve_shared_bodies(view, std::string(kAppScheme), config_);
  return view;
}

// Runs on the main thread, where create_window posts it. A label already in use fails before
// anything is built; otherwise the window is built, entered in windows_ and labels_, and begins
// loading its page.
Result<void> GtkShell::open_window(const WindowSpec& spec) {
  if (windows_.contains(spec.label)) {
    return std::unexpected("a window with the label '" + spec.label + "' already exists");
  }
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The program runs while any of its windows is open.
  g_application_hold(app_);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, spec.width, spec.height);
  if (spec.min_size) {
    GdkGeometry hints{};
    hints.min_width = spec.min_size->first;
    hints.min_height = spec.min_size->second;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (spec.position) gtk_window_move(window, spec.position->first, spec.position->second);
  gtk_window_set_decorated(window, spec.decorated);
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_keep_above(window, spec.keep_above);
  gtk_window_set_skip_taskbar_hint(window, spec.skip_taskbar);
  // Both hints follow skip_taskbar, so a window kept off the taskbar is also kept out of pagers.
  gtk_window_set_skip_pager_hint(window, spec.skip_taskbar);
  // Only an icon of exactly 32 x 32 RGBA pixels, 4096 bytes, is used, and any other size is
  // skipped; the pixbuf reads the config's bytes in place with no free function, so those bytes
  // must outlive it.
  if (config_.window_icon_rgba.size() == 32 * 32 * 4) {
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(config_.window_icon_rgba.data(),
                                                        GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                                        nullptr, nullptr));
    gtk_window_set_icon(window, icon.get());
  }
  // Only windows the filter accepts have their geometry tracked into the state file in the data
  // folder; each accepted window replaces the previous tracker, and a window without a minimum
  // size uses 1 x 1.
  if (config_.window_state_filter && config_.window_state_filter(spec.label)) {
    geometry_tracker_ = std::make_unique<WindowGeometryTracker>(
        window, data_folder(config_.identifier) / kWindowStateFile,
        spec.min_size.value_or(std::pair{1, 1}));
  }

  WebKitWebView* view = new_web_view(spec.label);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // A window created hidden is shown later by a request that shows the window
  // alone: its page must already be shown inside it.
  gtk_widget_show(GTK_WIDGET(view));
  // A page's window.close() reaches the view as its close signal; destroying the window then fires
  // destroy, which runs forget_window.
  g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
  g_signal_connect_data(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          const auto* binding = static_cast<Binding*>(data);
                          binding->shell->forget_window(binding->label);
                        }),
                        std::make_unique<Binding>(Binding{this, spec.label}).release(),
                        free_binding, GConnectFlags{});
  // Entries go into windows_ and labels_ together here and leave together in forget_window;
  // labels_ is locked because other threads read it.
  windows_[spec.label] = Window{window, view};
  {
    std::lock_guard lock(labels_mutex_);
    labels_.insert(spec.label);
  }
  webkit_web_view_load_uri(view, (std::string(kAppScheme) + "://localhost/" + spec.page).c_str());
  // A hidden window stays unshown until a Show request, and the focus flag matters only for a
  // window shown here.
  if (spec.visible) {
    gtk_widget_show_all(GTK_WIDGET(window));
    if (spec.focused) gtk_window_present(window);
  }
  return {};
}

// Runs from the window's destroy signal and releases the hold open_window took, so the application
// can quit once its last window has gone.
void GtkShell::forget_window(const std::string& label) {
  g_application_release(app_);
  windows_.erase(label);
  std::lock_guard lock(labels_mutex_);
  labels_.erase(label);
}

// Saves the geometry of the tracked window made most recently, if any was tracked.
void GtkShell::save_window_state() const {
  if (geometry_tracker_) geometry_tracker_->save();
}

// Parameters that are missing or of the wrong type leave the text empty. The label is copied and
// pending is shared into the callback, so the reply can be sent after this handler has returned.
void GtkShell::on_invoke(const std::string& label, WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  const gchar* text = "";
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeRequestType))) {
    g_variant_get(parameters, "(&s)", &text);
  }
  auto pending = std::make_shared<PendingReply>(message);
  reader_.read(text, [this, label, pending](Result<InvocationMessage> parsed) mutable {
    dispatch(label, std::move(parsed), std::move(pending));
  });
}

void GtkShell::dispatch(const std::string& label, Result<InvocationMessage> parsed,
                        std::shared_ptr<PendingReply> pending) {
  auto answer = [pending](CommandResult result) { pending->answer(reply_envelope(result)); };
  if (!parsed) return answer(std::unexpected(parsed.error()));
  const std::string name = parsed->name;
  if (!config_.commands({name, std::move(parsed->args), label, answer})) {
    answer(std::unexpected(command_not_found(name)));
  }
}

// Starts a window-manager move from the pointer's current position with button 1, as a drag on a
// title bar would; labels with no window are ignored.
void GtkShell::on_drag(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(found->second.window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(found->second.window, 1, x, y, GDK_CURRENT_TIME);
}

namespace {

// The request gives device pixels, and GTK wants window units, so both coordinates are converted
// with the window's scale factor.
void move_to(GtkWindow* window, window_request::Position device) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  gtk_window_move(window, position_in_window_units(device.x, scale),
                  position_in_window_units(device.y, scale));
}

void resize_to(GtkWindow* window, window_request::Size device) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  const int width = size_in_window_units(device.width, scale);
  const int height = size_in_window_units(device.height, scale);
  // GTK keeps a window that is not resizable at least at its default size.
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

}  // namespace

// A request for a window that closed before the task ran is dropped. Each request type maps to one
// GTK call, and Close asks the window to close as a user would, so its destroy handler still runs.
void GtkShell::carry_out(const std::string& label, const WindowRequest& request) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return;
  GtkWindow* window = found->second.window;
  std::visit(
      [window](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, window_request::Show>) gtk_widget_show(GTK_WIDGET(window));
        if constexpr (std::is_same_v<R, window_request::Hide>) gtk_widget_hide(GTK_WIDGET(window));
        if constexpr (std::is_same_v<R, window_request::Focus>) gtk_window_present(window);
        if constexpr (std::is_same_v<R, window_request::Close>) gtk_window_close(window);
        if constexpr (std::is_same_v<R, window_request::Maximize>) gtk_window_maximize(window);
        if constexpr (std::is_same_v<R, window_request::Unminimize>) gtk_window_deiconify(window);
        if constexpr (std::is_same_v<R, window_request::Position>) move_to(window, r);
        if constexpr (std::is_same_v<R, window_request::Size>) resize_to(window, r);
      },
      request);
}

// Callable from any thread: the label and the request are copied into the posted task, which runs
// carry_out on the main thread.
void GtkShell::request(std::string label, WindowRequest request) {
  post_to_main([this, label = std::move(label), request] { carry_out(label, request); });
}

// The promise is held by the posted task through a shared_ptr, so it outlives this call; the
// future receives open_window's result once the main thread has run it.
std::future<Result<void>> GtkShell::create_window(WindowSpec spec) {
  auto promise = std::make_shared<std::promise<Result<void>>>();
  auto created = promise->get_future();
  post_to_main([this, promise, spec = std::move(spec)] { promise->set_value(open_window(spec)); });
  return created;
}

// Read under labels_mutex_, so any thread may ask; a window that was just requested appears only
// after its posted open_window has run.
bool GtkShell::has_window(const std::string& label) {
  std::lock_guard lock(labels_mutex_);
  return labels_.contains(label);
}

std::vector<std::string> GtkShell::window_labels() {
  std::lock_guard lock(labels_mutex_);
  return {labels_.begin(), labels_.end()};
}

// The root window's factor is read in a task on the main thread, and the future carries it back.
std::future<int> GtkShell::window_scale() {
  auto promise = std::make_shared<std::promise<int>>();
  auto scale = promise->get_future();
  // GDK on X11 scales every window of a screen alike, its root window included.
  post_to_main([promise] {
    promise->set_value(gdk_window_get_scale_factor(gdk_get_default_root_window()));
  });
  return scale;
}

// The payload is serialized here, with invalid UTF-8 replaced rather than thrown on; the same
// script then runs in every window open when the task runs, and no result is awaited.
void GtkShell::emit(std::string event, Json payload) {
  const std::string payload_json = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
  post_to_main([this, script = emit_script(event, payload_json)] {
    for (const auto& [label, window] : windows_) {
      webkit_web_view_evaluate_javascript(window.view, script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // A file dropped where the page does not take it, or a link, would otherwise
  // replace the application's page: only the application's own pages load here.
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool own = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                   g_str_has_prefix(uri, (std::string(kAppScheme) + "://").c_str());
  if (own) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Names the session after the product and has on_create_web_view supply the view the session
// drives.
void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, shell->config_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// Automation drives the view of the first configured window, and gets null when that window is not
// open.
WebKitWebView* GtkShell::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const auto main = shell->windows_.find(shell->config_.windows.front().label);
  return main == shell->windows_.end() ? nullptr : main->second.view;
}

}  // namespace kestrane::gtk
