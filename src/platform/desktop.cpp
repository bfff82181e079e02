/*
 * Forwards both SystemDesktop actions unchanged to the platform launch functions.
 */
#include "platform/desktop.hpp"

#include "platform/launch.hpp"

namespace kestrane {

void SystemDesktop::open_url(const std::string& address) { platform::open_url(address); }

void SystemDesktop::reveal_file(const std::string& path) { platform::reveal_file(path); }

}  // namespace kestrane
