#pragma once

#include <functional>
#include <string_view>

#include "app/command_args.hpp"
#include "shell/invocation.hpp"

namespace kestrane {

struct AppState;

enum class Runs {
  InPlace,  // on the window thread that delivered the call
  Task,     // on a worker of the task runtime
};

// A command reads its arguments and, only when they are all good, runs its body.
struct Command {
  std::string_view name;
  Runs runs;
  std::function<CommandResult(ArgReader&, AppState&)> run;
};

}  // namespace kestrane
