/*
 * Builds the command list the dispatcher searches front to back, so a repeated name would resolve
 * to its earliest entry: the shell commands, the session-log command, then the eyedropper and
 * camera commands.
 */
#include "app/command_table.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "app/camera_commands.hpp"
#include "app/eyedropper_commands.hpp"
#include "app/session_log.hpp"
#include "app/shell_commands.hpp"

namespace kestrane {

std::vector<Command> command_table(Desktop& desktop, DocumentsLookup documents) {
  std::vector<Command> table = shell_commands(desktop);
  table.push_back(append_session_log_command(std::move(documents)));
  std::ranges::move(eyedropper_commands(), std::back_inserter(table));
  std::ranges::move(camera_commands(), std::back_inserter(table));
  return table;
}

}  // namespace kestrane
