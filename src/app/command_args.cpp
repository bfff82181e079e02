/*
 * Reads typed command arguments out of a JSON object and keeps the first problem as a message.
 * ArgReader holds a single failure_. Once it is set, every later read returns nothing and leaves
 * it unchanged, so the message always names the first bad key, and a command can read all its keys
 * and check ok() once. Integer reads refuse non-integers and check the range of the target type
 * before converting.
 */
#include "app/command_args.hpp"

#include <limits>

namespace kestrane {

namespace {

std::string describe(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number_float()) return "a number with a fraction";
  if (value.is_number()) return "an integer";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

}  // namespace

// A non-object sets the failure at once, so every later read fails. For example, args [] gives
// "expected a JSON object, got an array".
ArgReader::ArgReader(std::string_view command, const Json& args) : command_(command), args_(args) {
  if (!args_.is_object()) {
    failure_ = "invalid arguments for command " + std::string(command_) +
               ": expected a JSON object, got " + describe(args_);
  }
}

void ArgReader::fail(std::string_view key, std::string_view problem) {
  failure_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
             "`: " + std::string(problem);
}

// Returns nullptr both after an earlier failure and for a missing key. Only a missing key records
// a new failure.
const Json* ArgReader::lookup(std::string_view key) {
  if (failure_) return nullptr;
  const auto found = args_.find(key);
  if (found == args_.end()) {
    fail(key, "missing required key");
    return nullptr;
  }
  return &*found;
}

std::optional<std::string> ArgReader::text(std::string_view key) {
  const Json* value = lookup(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    fail(key, "expected a string, got " + describe(*value));
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> ArgReader::boolean(std::string_view key) {
  const Json* value = lookup(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    fail(key, "expected a boolean, got " + describe(*value));
    return std::nullopt;
  }
  return value->get<bool>();
}

// A value stored as a float is refused here even when it is whole, because only is_number_integer
// passes.
template <typename T>
std::optional<T> ArgReader::integer(std::string_view key, const char* type_name) {
  const Json* value = lookup(key);
  if (!value) return std::nullopt;
  const std::string expected = std::string("expected ") + type_name + ", got ";
  if (!value->is_number_integer()) {
    fail(key, expected + describe(*value));
    return std::nullopt;
  }
  bool in_range = false;
  // Unsigned storage can only exceed the maximum. Signed storage must reach the minimum, and a
  // non-negative value is compared as uint64, which also works when T is uint64. For example, u32
  // with -1 fails the minimum of 0, and i32 with 3000000000 exceeds 2147483647.
  if (value->is_number_unsigned()) {
    in_range = value->get<std::uint64_t>() <= std::uint64_t{std::numeric_limits<T>::max()};
  } else {
    const std::int64_t n = value->get<std::int64_t>();
    in_range = n >= std::int64_t{std::numeric_limits<T>::min()} &&
               (n < 0 || std::uint64_t(n) <= std::uint64_t{std::numeric_limits<T>::max()});
  }
  if (!in_range) {
    // The message shows the offending value, e.g. "an integer out of range (-1)".
    fail(key, expected + "an integer out of range (" + value->dump() + ")");
    return std::nullopt;
  }
  return value->get<T>();
}

std::optional<std::uint32_t> ArgReader::u32(std::string_view key) {
  return integer<std::uint32_t>(key, "an unsigned 32-bit integer");
}

std::optional<std::uint64_t> ArgReader::u64(std::string_view key) {
  return integer<std::uint64_t>(key, "an unsigned 64-bit integer");
}

std::optional<std::int32_t> ArgReader::i32(std::string_view key) {
  return integer<std::int32_t>(key, "a signed 32-bit integer");
}

// One non-string element refuses the whole list. An empty array gives an empty vector.
std::optional<std::vector<std::string>> ArgReader::text_list(std::string_view key) {
  const Json* value = lookup(key);
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    fail(key, "expected an array of strings, got " + describe(*value));
    return std::nullopt;
  }
  std::vector<std::string> list;
  list.reserve(value->size());
  for (const Json& element : *value) {
    if (!element.is_string()) {
      fail(key, "expected an array of strings, found " + describe(element) + " in it");
      return std::nullopt;
    }
    list.push_back(element.get<std::string>());
  }
  return list;
}

// Returns a copy of the value whatever its kind, including null.
std::optional<Json> ArgReader::any(std::string_view key) {
  const Json* value = lookup(key);
  if (!value) return std::nullopt;
  return *value;
}

// An absent key or null reads as false rather than as a failure. This returns nothing only when a
// failure is already recorded or the value is some other kind.
std::optional<bool> ArgReader::optional_bool(std::string_view key) {
  if (failure_) return std::nullopt;
  const auto found = args_.find(key);
  if (found == args_.end() || found->is_null()) return false;
  if (!found->is_boolean()) {
    fail(key, "expected a boolean or null, got " + describe(*found));
    return std::nullopt;
  }
  return found->get<bool>();
}

}  // namespace kestrane
