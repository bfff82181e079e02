#pragma once

#include <expected>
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

// Reads what the page API posts: {"name": text, "args": value}. Missing args
// read as an empty object, as `shell.invoke(name)` means.
Result<InvocationMessage> parse_invocation_message(std::string_view text);

// The JSON text the page API turns back into a resolved or rejected promise.
std::string reply_envelope(const Result<Json>& result);

}  // namespace kestrane
