#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

namespace kestrane::gtk {

// A page's call waiting for its reply, held by whoever answers it. The call's
// message belongs to WebKit, which expects it on the window thread only: answering
// and letting go may happen on any thread, and both are carried out on the window
// thread.
class PendingReply {
 public:
  // Window thread.
  explicit PendingReply(WebKitUserMessage* message);
  ~PendingReply();
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Sends `envelope` to the page; only the first answer counts.
  void answer(std::string envelope);

 private:
  WebKitUserMessage* message_;
  std::atomic<bool> answered_ = false;
};

}  // namespace kestrane::gtk
