#include "platform/thread_name.hpp"

#include <pthread.h>

#include <string>

namespace kestrane::platform {

void name_current_thread(std::string_view name) {
  // The kernel refuses longer names outright instead of shortening them.
  constexpr std::size_t kernel_limit = 15;
  const std::string shortened(name.substr(0, kernel_limit));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

}  // namespace kestrane::platform
