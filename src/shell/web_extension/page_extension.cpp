// Runs in each web process. On the program's own pages it puts the functions of
// the page API: one that carries a command to the shell and brings its reply
// back, and, where the shell serves them so, one that fetches a byte-scheme body
// through shared memory.
#include <webkit2/webkit-web-extension.h>

#include "shell/invoke_messages.hpp"
#include "shell/page_extension.hpp"
#include "shell/shared_memory/body_messages.hpp"
#include "shell/web_extension/fetch_body.hpp"
#include "shell/web_extension/invoke.hpp"
#include "shell/web_extension/page_function.hpp"

namespace kestrane {
namespace {

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer data) {
  auto* extension = static_cast<Extension*>(data);
  const gchar* uri = webkit_frame_get_uri(frame);
  if (!webkit_frame_is_main_frame(frame) || !uri ||
      !g_str_has_prefix(uri, extension->page_prefix.c_str())) {
    return;
  }
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  const PageFunction function{extension, webkit_web_page_get_id(page)};
  define_page_function(context.get(), kInvokeFunction, invoke, function);
  if (extension->shared_bodies) {
    define_page_function(context.get(), kFetchBodyFunction, fetch_body, function);
  }
}

}  // namespace
}  // namespace kestrane

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, const GVariant* data) {
  using namespace kestrane;
  auto* parameters = const_cast<GVariant*>(data);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kExtensionDataType))) return;
  const gchar* page_scheme = nullptr;
  gboolean shared_bodies = FALSE;
  g_variant_get(parameters, "(&sb)", &page_scheme, &shared_bodies);
  static Extension extension;
  extension = {web_extension, std::string(page_scheme) + "://", shared_bodies == TRUE};
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), &extension);
}
