#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>

namespace kestrane::gtk {

// A page's reply slot, held by whoever answers the call. The slot belongs to
// WebKit, which expects it on the window thread only: answering and letting go
// may happen on any thread, and both are carried out on the window thread.
class PendingReply {
 public:
  // Window thread. `context` makes the reply's value; it must outlive every
  // answer posted to the window thread.
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context);
  ~PendingReply();
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // Sends `envelope` to the page; only the first answer counts.
  void answer(std::string envelope);

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_ = false;
};

}  // namespace kestrane::gtk
