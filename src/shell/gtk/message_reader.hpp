#pragma once

#include <glib.h>

#include <functional>
#include <string>

#include "common/result.hpp"
#include "shell/invocation_message.hpp"

namespace kestrane::gtk {

// Reads page messages on a thread of its own, one after another, so that a large
// message never holds up the window; each result comes back to the window thread
// in the order the messages arrived.
class MessageReader {
 public:
  using Then = std::function<void(Result<InvocationMessage>)>;

  MessageReader();
  // Waits for the messages already handed over; their results are posted to a
  // window thread that no longer runs them.
  ~MessageReader();
  MessageReader(const MessageReader&) = delete;
  MessageReader& operator=(const MessageReader&) = delete;

  // Window thread; `then` runs there with the parsed message.
  void read(std::string text, Then then);

 private:
  GThreadPool* pool_;
};

}  // namespace kestrane::gtk
