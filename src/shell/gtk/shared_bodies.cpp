/*
 * Serves byte-scheme bodies to pages through sealed memfd descriptors. When the page extension
 * sends a fetch-body message, the view's handler finds the scheme handler for the address and runs
 * it. It then replies with the body's descriptor and the view string from fetch_view. Every
 * refusal is an empty reply, which sends the page back to the scheme path: a page outside the
 * program's own scheme, bad parameters, an unknown scheme, no path, no fetch view or a descriptor
 * that cannot be made. Each view owns its own Server, which lives as long as the signal
 * connection.
 */
#include "shell/gtk/shared_bodies.hpp"

#include <gio/gunixfdlist.h>

#include <memory>

#include "common/glib_ptr.hpp"
#include "platform/sealed_memfd.hpp"
#include "shell/shared_fetch.hpp"
#include "shell/shared_memory/body_messages.hpp"

namespace kestrane::gtk {

namespace {

struct Server {
  std::string page_prefix;  // "kestrane://"
  // Not owned; the config must outlive the view.
  const ShellConfig* config;
};

const SchemeHandler* handler_for(const ShellConfig& config, const char* address) {
  GCharPtr scheme(g_uri_parse_scheme(address));
  if (!scheme) return nullptr;
  for (const auto& [name, handler] : config.schemes) {
    // Scheme names compare without regard to case.
    if (g_ascii_strcasecmp(name.c_str(), scheme.get()) == 0) return &handler;
  }
  return nullptr;
}

// The defaults give the empty reply, with an empty view string and no descriptors.
WebKitUserMessage* reply(const char* view = "", GUnixFDList* fds = nullptr) {
  return webkit_user_message_new_with_fd_list(kFetchBodyMessage,
                                              g_variant_new(kFetchBodyReplyType, view), fds);
}

// The body and the page's view of it, or an empty reply that sends the page to the
// scheme path.
WebKitUserMessage* reply_to(WebKitWebView* view, WebKitUserMessage* message, const Server& server) {
  const gchar* page = webkit_web_view_get_uri(view);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  // Only a view that currently shows a page under the program's own scheme, sending parameters of
  // the expected type, is served.
  if (!page || !g_str_has_prefix(page, server.page_prefix.c_str()) || !parameters ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kFetchBodyRequestType))) {
    return reply();
  }
  const gchar* address = nullptr;
  // &s borrows the string from the variant, so address is valid only while parameters is.
  g_variant_get(parameters, "(&s)", &address);
  const SchemeHandler* handler = handler_for(*server.config, address);
  const auto path = address_path(address);
  if (!handler || !path) return reply();
  const SchemeResponse response = (*handler)({address, *path});
  const auto fetch = fetch_view(response);
  if (!fetch) return reply();
  // Bytes a store already keeps in a sealed memfd cross as they are.
  int body = response.body.sealed_fd();
  UniqueFd copy;
  if (body < 0) {
    auto made = sealed_memfd(response.body.span());
    if (!made) return reply();
    copy = std::move(*made);
    body = copy.get();
  }
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  // The list duplicates the descriptor, so copy may close its own when the function returns.
  if (g_unix_fd_list_append(fds.get(), body, nullptr) < 0) return reply();
  return reply(fetch->c_str(), fds.get());
}

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kFetchBodyMessage) != 0) return FALSE;
  // TRUE marks the message as handled; messages with other names get FALSE so that other handlers
  // still see them.
  webkit_user_message_send_reply(message, reply_to(view, message, *static_cast<Server*>(data)));
  return TRUE;
}

}  // namespace

void serve_shared_bodies(WebKitWebView* view, const std::string& page_scheme,
                         const ShellConfig& config) {
  // The destroy notify frees the Server when the handler is disconnected or the view goes away.
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_user_message),
      std::make_unique<Server>(Server{page_scheme + "://", &config}).release(),
      [](gpointer data, GClosure*) { std::unique_ptr<Server>(static_cast<Server*>(data)); },
      GConnectFlags{});
}

}  // namespace kestrane::gtk
