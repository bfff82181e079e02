#pragma once

#include <vector>

#include "app/command.hpp"

namespace kestrane {

// `start_pick` (a task: it waits for the capture), `finish_pick`, `cancel_pick` and
// `get_frame_meta` (in place).
std::vector<Command> eyedropper_commands();

}  // namespace kestrane
