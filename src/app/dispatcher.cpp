#include "app/dispatcher.hpp"

#include <algorithm>
#include <exception>

namespace kestrane {

namespace {

std::string exception_text(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown error";
  }
}

// A body runs on a GLib callback or a detached task thread, where an exception
// would end the process and leave the page waiting: it becomes the call's failure.
CommandResult run_command(const Command& command, const Json& args, AppState& state) {
  try {
    ArgReader reader(command.name, args);
    if (!reader.ok()) return reader.failure();
    return command.run(reader, state);
  } catch (...) {
    return std::unexpected(std::string(command.name) +
                           " failed: " + exception_text(std::current_exception()));
  }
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
  // The task owns the invocation once spawned; a runtime that cannot start it
  // leaves only this copy to answer through.
  auto reply = invocation.reply;
  try {
    tasks_.spawn([command, &state = state_, invocation = std::move(invocation)] {
      invocation.reply(run_command(*command, invocation.args, state));
    });
  } catch (...) {
    reply(std::unexpected("Could not start " + std::string(command->name) + ": " +
                          exception_text(std::current_exception())));
  }
  return true;
}

}  // namespace kestrane
