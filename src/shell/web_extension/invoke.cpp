/*
 * Implements the page's invoke function inside the web process. It sends the message text to the
 * shell as a user message, and when the reply arrives it calls done with the envelope string. When
 * no usable reply comes, it calls done with null and a failure text instead.
 */
#include "shell/web_extension/invoke.hpp"

#include "shell/invoke_messages.hpp"
#include "shell/web_extension/page_function.hpp"

namespace kestrane {

namespace {

// The callback's exception is cleared, so a throwing page handler does not leave one pending in
// the context.
void call(JSCValue* done, JSCValue* envelope, const char* failure) {
  JSCValue* result = jsc_value_function_call(done, JSC_TYPE_VALUE, envelope, G_TYPE_STRING,
                                             failure, G_TYPE_NONE);
  if (result) g_object_unref(result);
  jsc_context_clear_exception(jsc_value_get_context(done));
}

// A null envelope makes the page API reject with the failure text.
void fail(JSCValue* done, const char* failure) {
  GObjectPtr<JSCValue> null(jsc_value_new_null(jsc_value_get_context(done)));
  call(done, null.get(), failure);
}

void on_reply(GObject* page, GAsyncResult* result, gpointer data) {
  // Takes charge of the reference to done that was added when the message was sent.
  GObjectPtr<JSCValue> done(static_cast<JSCValue*>(data));
  GError* raw_error = nullptr;
  GObjectPtr<WebKitUserMessage> reply(
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &raw_error));
  const GErrorPtr error(raw_error);
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kInvokeReplyType))) {
    // A reply without "(s)" parameters counts as none; the error text is used when there is one.
    return fail(done.get(), error ? error->message : "the shell sent no reply");
  }
  const gchar* envelope = nullptr;
  // "&s" borrows the text from the variant, so it is copied into a script string while the reply
  // is still held.
  g_variant_get(parameters, "(&s)", &envelope);
  GObjectPtr<JSCValue> text(jsc_value_new_string(jsc_value_get_context(done.get()), envelope));
  call(done.get(), text.get(), nullptr);
}

}  // namespace

void invoke(const char* message, JSCValue* done, gpointer data) {
  // Without a callable done there is nothing to answer, so nothing is sent.
  if (!jsc_value_is_function(done)) return;
  WebKitWebPage* page = static_cast<const PageFunction*>(data)->page();
  if (!page) return fail(done, "the page is closing");
  // The request's "s" parameter must hold valid UTF-8, so invalid text is answered locally.
  if (!message || !g_utf8_validate(message, -1, nullptr)) {
    return fail(done, "the message is not valid UTF-8");
  }
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kInvokeMessage, g_variant_new(kInvokeRequestType, message)),
      nullptr, on_reply, g_object_ref(done));
}

}  // namespace kestrane
