#pragma once

#include <vector>

#include "app/command.hpp"

namespace kestrane {

class Desktop;

// Every command a page can call, fixed for the life of the program. `desktop`
// must outlive the table.
std::vector<Command> command_table(Desktop& desktop);

}  // namespace kestrane
