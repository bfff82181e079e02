#pragma once

namespace kestrane {

struct AppState;
class Shell;

// Brings the main window back when the program is launched a second time; the
// second launch's arguments are never looked at.
void on_second_instance(Shell& shell);
// Runs once when the event loop is ready and the main window exists.
void setup_app(Shell& shell, AppState& state);

}  // namespace kestrane
