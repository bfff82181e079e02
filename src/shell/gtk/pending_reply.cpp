/*
 * Holds a reference on a page's call message and sends at most one reply, moving both the reply
 * and the release onto the window thread.
 */
#include "shell/gtk/pending_reply.hpp"

#include "shell/gtk/main_thread.hpp"
#include "shell/invoke_messages.hpp"

namespace kestrane::gtk {

PendingReply::PendingReply(WebKitUserMessage* message)
    : message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}

PendingReply::~PendingReply() {
  // The main loop runs posts in order, so this unref comes after any reply posted earlier.
  post_to_main([message = message_] { g_object_unref(message); });
}

void PendingReply::answer(std::string envelope) {
  // exchange lets only the first caller through, even when two threads answer at once.
  if (answered_.exchange(true)) return;
  post_to_main([message = message_, envelope = std::move(envelope)] {
    webkit_user_message_send_reply(
        message, webkit_user_message_new(kInvokeMessage,
                                         g_variant_new(kInvokeReplyType, envelope.c_str())));
  });
}

}  // namespace kestrane::gtk
