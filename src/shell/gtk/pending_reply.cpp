#include "shell/gtk/pending_reply.hpp"

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/main_thread.hpp"

namespace kestrane::gtk {

PendingReply::PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(context) {}

PendingReply::~PendingReply() {
  post_to_main([reply = reply_] { webkit_script_message_reply_unref(reply); });
}

void PendingReply::answer(std::string envelope) {
  if (answered_.exchange(true)) return;
  post_to_main([reply = reply_, context = context_, envelope = std::move(envelope)] {
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, envelope.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  });
}

}  // namespace kestrane::gtk
