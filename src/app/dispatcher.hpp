#pragma once

#include <vector>

#include "app/command.hpp"
#include "app/task_runtime.hpp"

namespace kestrane {

class CommandDispatcher {
 public:
  CommandDispatcher(std::vector<Command> table, AppState& state, TaskRuntime& tasks);

  // Takes the invocation when its name is in the table (exact, case-sensitive);
  // a declined invocation gets no reply from here.
  bool dispatch(Invocation invocation);

 private:
  const Command* find(std::string_view name) const;

  std::vector<Command> table_;
  AppState& state_;
  TaskRuntime& tasks_;
};

}  // namespace kestrane
