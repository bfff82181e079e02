#pragma once

#include <functional>

namespace kestrane::gtk {

// Runs `work` on the window thread's main loop, after what was posted before it.
void post_to_main(std::function<void()> work);

}  // namespace kestrane::gtk
