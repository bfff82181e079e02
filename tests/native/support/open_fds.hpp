#pragma once

#include <filesystem>

namespace kestrane::testing {

// How many file descriptors this process holds open now, plus the one the
// listing itself holds while it runs.
inline long open_fd_count() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace kestrane::testing
