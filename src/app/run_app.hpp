#pragma once

namespace kestrane {

inline constexpr int kStartupFailureExit = 101;

// The program's main routine: builds the application and runs it until its last
// window closes. Returns the process exit code.
int run_app(bool automation);

}  // namespace kestrane
