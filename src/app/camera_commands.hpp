#pragma once

#include <vector>

#include "app/command.hpp"

namespace kestrane {

// The camera commands: each reads its arguments, then sends one request to the
// camera thread and waits for the reply on the thread that runs it.
std::vector<Command> camera_commands();

}  // namespace kestrane
