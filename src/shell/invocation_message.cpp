/*
 * Parses a page's command message, a JSON object with a string name and optional args. A SAX
 * builder caps the nesting depth, indexes the keys of large objects and records the command name
 * as it goes, so a failure can name its command. Text over the size limit is read only as far as
 * the name. reply_envelope wraps a result as {"ok": value} or {"error": text} for the page.
 */
#include "shell/invocation_message.hpp"

#include <optional>
#include <unordered_map>
#include <vector>

namespace kestrane {

namespace {

// Builds the message as nlohmann's own reader does, except for objects: its
// ordered object looks every new key up by walking the keys before it, which
// made an object of n keys cost n² comparisons. Here a large object keeps an
// index of its keys, so reading stays linear. A repeated key keeps its first
// place and its last value, as JSON.parse does.
class MessageBuilder : public nlohmann::json_sax<Json> {
 public:
  // With name_only set, parsing stops as soon as the command name has been read.
  explicit MessageBuilder(bool name_only) : name_only_(name_only) {}

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool binary(binary_t& value) override { return put(std::move(value)); }

  bool string(string_t& value) override {
    // Only a string directly under the root's name key counts; a nested "name" sits deeper than
    // one open level.
    if (open_.size() == 1 && at_name_) {
      name_ = value;
      // Returning false ends the SAX parse at once, which leading_name relies on to skip the rest
      // of a large message.
      if (name_only_) return false;
    }
    return put(std::move(value));
  }

  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }

  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    Open& object = open_.back();
    at_name_ = open_.size() == 1 && key == "name";
    // The vector underneath, reached directly so nothing walks the keys again.
    auto& members =
        static_cast<Json::object_t::Container&>(object.value->get_ref<Json::object_t&>());
    // The index is built once, the first time a key arrives at an object that already has
    // kIndexFrom members. For example, the 17th key builds it from the first 16.
    if (object.index.empty() && members.size() >= kIndexFrom) {
      for (std::size_t i = 0; i < members.size(); ++i) object.index.emplace(members[i].first, i);
    }
    std::optional<std::size_t> found;
    if (!object.index.empty()) {
      if (const auto hit = object.index.find(key); hit != object.index.end()) found = hit->second;
    } else {
      for (std::size_t i = 0; i < members.size() && !found; ++i) {
        if (members[i].first == key) found = i;
      }
    }
    // A repeated key reuses its slot, so its later value overwrites the earlier one in the first
    // place.
    if (!found) {
      found = members.size();
      if (!object.index.empty()) object.index.emplace(key, *found);
      members.emplace_back(std::move(key), nullptr);
    }
    // This pointer into members stays valid because the object gains no new key until this value,
    // and any container opened for it, is closed.
    slot_ = &members[*found].second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& error) override {
    const std::string_view what = error.what();
    // A lone surrogate gets its own text because it is a Unicode failure, not a syntax failure.
    failure_ = what.find("surrogate") != std::string_view::npos
                   ? "the text is not valid Unicode (a lone UTF-16 surrogate)"
                   : "the message is not valid JSON";
    return false;
  }

  const std::optional<std::string>& name() const { return name_; }
  const std::optional<std::string>& failure() const { return failure_; }
  Json& root() { return root_; }

 private:
  // Below this many keys a walk is cheaper than keeping an index.
  static constexpr std::size_t kIndexFrom = 16;

  struct Open {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;
  };

  // Returns where the value now lives, so that open can keep a pointer to a container it is
  // filling.
  Json* place(Json&& value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    if (open_.back().value->is_array()) {
      auto& elements = open_.back().value->get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json&& container) {
    // open_ counts the root too, so the check is made before each container is pushed.
    if (open_.size() >= std::size_t{kMaxArgumentDepth}) {
      failure_ = "nested more than " + std::to_string(kMaxArgumentDepth) + " levels deep";
      return false;
    }
    open_.push_back({place(std::move(container)), {}});
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  bool name_only_;
  Json root_;
  std::vector<Open> open_;
  Json* slot_ = nullptr;
  bool at_name_ = false;
  std::optional<std::string> name_;
  std::optional<std::string> failure_;
};

std::string dump(const Json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8 so that dump does not throw.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string invalid_arguments(const std::string& command, const std::string& problem) {
  return "invalid arguments for command " + command + ": " + problem;
}

// The page API writes the name first, so it is found without reading the rest.
std::optional<std::string> leading_name(std::string_view text) {
  MessageBuilder builder(true);
  Json::sax_parse(text, &builder);
  return builder.name();
}

}  // namespace

Result<InvocationMessage> parse_invocation_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes) {
    const std::string problem = "the message is " + std::to_string(text.size()) +
                                " bytes, more than the " + std::to_string(kMaxMessageBytes) +
                                " a command takes";
    // Only the leading name is read, so an oversized message is never parsed in full.
    const auto name = leading_name(text);
    return std::unexpected(name ? invalid_arguments(*name, problem)
                                : "invalid command message: " + problem);
  }
  MessageBuilder builder(false);
  Json::sax_parse(text, &builder);
  if (builder.failure()) {
    // A failure found after the name names the command. A depth failure inside args for a command
    // "save", for example, gives "invalid arguments for command save: nested more than ... levels
    // deep".
    if (builder.name())
      return std::unexpected(invalid_arguments(*builder.name(), *builder.failure()));
    return std::unexpected("invalid command message: " + *builder.failure());
  }
  Json& message = builder.root();
  if (!message.is_object()) return std::unexpected("invalid command message");
  const auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::unexpected("invalid command name");
  InvocationMessage parsed{name->get<std::string>(), Json::object()};
  // A missing args becomes an empty object; a present one is taken as sent, of any type.
  if (const auto args = message.find("args"); args != message.end()) parsed.args = std::move(*args);
  return parsed;
}

std::string reply_envelope(const Result<Json>& result) {
  Json envelope = Json::object();
  // A result holds either a value or a failure, so the envelope carries exactly one of ok or
  // error.
  if (result) {
    envelope["ok"] = *result;
  } else {
    envelope["error"] = result.error();
  }
  return dump(envelope);
}

}  // namespace kestrane
