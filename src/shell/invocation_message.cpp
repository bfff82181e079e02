#include "shell/invocation_message.hpp"

#include "common/result.hpp"

namespace kestrane {

namespace {

struct TooDeep {};

std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Result<InvocationMessage> parse_invocation_message(std::string_view text) {
  Json message;
  try {
    message = Json::parse(
        text,
        [](int depth, Json::parse_event_t, Json&) {
          if (depth > kMaxArgumentDepth) throw TooDeep{};
          return true;
        },
        false);
  } catch (const TooDeep&) {
    return std::unexpected("invalid arguments: nested more than " +
                           std::to_string(kMaxArgumentDepth) + " levels deep");
  }
  if (!message.is_object()) return std::unexpected("invalid command message");
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::unexpected("invalid command name");
  InvocationMessage parsed{name->get<std::string>(), Json::object()};
  if (const auto args = message.find("args"); args != message.end()) parsed.args = std::move(*args);
  return parsed;
}

std::string reply_envelope(const Result<Json>& result) {
  Json envelope = Json::object();
  if (result) {
    envelope["ok"] = *result;
  } else {
    envelope["error"] = result.error();
  }
  return dump(envelope);
}

}  // namespace kestrane
