#pragma once

#include <vector>

#include "app/command.hpp"
#include "app/session_log.hpp"

namespace kestrane {

class Desktop;

// Every command a page can call, fixed for the life of the program. `desktop`
// must outlive the table; `documents` is where the session log goes.
std::vector<Command> command_table(Desktop& desktop, DocumentsLookup documents);

}  // namespace kestrane
