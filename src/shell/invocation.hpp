#pragma once

#include <expected>
#include <functional>
#include <string>

#include "common/json.hpp"
#include "common/result.hpp"

namespace kestrane {

// A reply is one JSON value or one failure text, passed to the page unchanged.
using CommandResult = Result<Json>;

// One call from a page. `reply` takes exactly one result and may be called from
// any thread; the shell carries it back to the page.
struct Invocation {
  std::string name;
  Json args;
  std::string window;
  std::function<void(CommandResult)> reply;
};

// Takes an invocation, or declines it (returns false) when no command has its name.
using CommandHandler = std::function<bool(Invocation)>;

// The text a page gets for a name no command has.
std::string command_not_found(const std::string& name);

}  // namespace kestrane
