#include "app/dispatcher.hpp"

#include <algorithm>

namespace kestrane {

namespace {

CommandResult run_command(const Command& command, const Json& args, AppState& state) {
  ArgReader reader(command.name, args);
  if (!reader.ok()) return reader.failure();
  return command.run(reader, state);
}

}  // namespace

CommandDispatcher::CommandDispatcher(std::vector<Command> table, AppState& state,
                                     TaskRuntime& tasks)
    : table_(std::move(table)), state_(state), tasks_(tasks) {}

const Command* CommandDispatcher::find(std::string_view name) const {
  const auto found = std::ranges::find(table_, name, &Command::name);
  return found == table_.end() ? nullptr : &*found;
}

bool CommandDispatcher::dispatch(Invocation invocation) {
  const Command* command = find(invocation.name);
  if (!command) return false;
  if (command->runs == Runs::InPlace) {
    invocation.reply(run_command(*command, invocation.args, state_));
    return true;
  }
  tasks_.spawn([command, &state = state_, invocation = std::move(invocation)] {
    invocation.reply(run_command(*command, invocation.args, state));
  });
  return true;
}

}  // namespace kestrane
