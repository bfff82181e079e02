/*
 * Builds the failure text a page gets when no command has the name.
 */
#include "shell/invocation.hpp"

namespace kestrane {

std::string command_not_found(const std::string& name) { return "command " + name + " not found"; }

}  // namespace kestrane
