#include "app/command_table.hpp"

#include "app/session_log.hpp"
#include "app/shell_commands.hpp"

namespace kestrane {

std::vector<Command> command_table(Desktop& desktop) {
  std::vector<Command> table = shell_commands(desktop);
  table.push_back(append_session_log_command());
  return table;
}

}  // namespace kestrane
