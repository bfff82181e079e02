#pragma once

namespace kestrane {

inline constexpr int kStartupFailureExit = 101;

// The program's main routine: builds the application and runs it until its last
// window closes, then ends the process with the application's exit status.
[[noreturn]] void run_app(bool automation);

}  // namespace kestrane
