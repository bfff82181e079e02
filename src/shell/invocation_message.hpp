#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"

namespace kestrane {

struct InvocationMessage {
  std::string name;
  Json args;
};

// Nesting deeper than this is refused: no command takes more than a few levels,
// and every later walk over the value (writing it out again) recurses.
inline constexpr int kMaxArgumentDepth = 128;

// Far above anything a page sends; a message this large is refused unread.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{64} << 20;

// Reads what the page API posts: {"name": text, "args": value}, in time linear in
// its length. Missing args read as an empty object, as `shell.invoke(name)` means.
// A failure names the command whenever the name was read before the fault.
Result<InvocationMessage> parse_invocation_message(std::string_view text);

// The JSON text the page API turns back into a resolved or rejected promise.
std::string reply_envelope(const Result<Json>& result);

}  // namespace kestrane
