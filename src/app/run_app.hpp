#pragma once

namespace kestrane {

inline constexpr int kStartupFailureExit = 101;

struct AppState;
class Shell;

// Brings the main window back when the program is launched a second time.
void on_second_instance(Shell& shell);
// Runs once when the event loop is ready and the main window exists.
void setup_app(Shell& shell, AppState& state);

// The program's main routine: builds the application and runs it until its last
// window closes. Returns the process exit code.
int run_app(bool automation);

}  // namespace kestrane
