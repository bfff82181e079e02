#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace kestrane {

// Reads a command's named arguments in the order the command declares them.
// The first failing argument decides the reply: once one fails, later reads
// return nothing without looking at their keys.
class ArgReader {
 public:
  ArgReader(std::string_view command, const Json& args);
  // The reader keeps a reference to the arguments, so they must outlive it.
  ArgReader(std::string_view command, Json&& args) = delete;

  std::optional<std::string> text(std::string_view key);
  std::optional<bool> boolean(std::string_view key);
  std::optional<std::uint32_t> u32(std::string_view key);
  std::optional<std::uint64_t> u64(std::string_view key);
  std::optional<std::int32_t> i32(std::string_view key);
  std::optional<std::vector<std::string>> text_list(std::string_view key);
  std::optional<Json> any(std::string_view key);
  // Absent and null both read as false.
  std::optional<bool> optional_bool(std::string_view key);

  bool ok() const { return !failure_; }
  std::unexpected<std::string> failure() const { return std::unexpected(*failure_); }

 private:
  const Json* lookup(std::string_view key);
  template <typename T>
  std::optional<T> integer(std::string_view key, const char* type_name);
  void fail(std::string_view key, std::string_view problem);

  std::string_view command_;
  const Json& args_;
  std::optional<std::string> failure_;
};

}  // namespace kestrane
