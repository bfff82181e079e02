#pragma once

#include <string>

namespace kestrane::gtk {

// The family fontconfig picks for the `system-ui` generic, the one WebKitGTK
// draws that generic with; empty when fontconfig has no answer.
std::string system_ui_family();

}  // namespace kestrane::gtk
