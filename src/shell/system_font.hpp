#pragma once

#include <string>
#include <string_view>

namespace kestrane {

// The style sheet that names the system's UI font family to the pages as
// `--system-font`, so they use it in place of the `system-ui` generic, which
// WebKitGTK resolves again for every font it makes. Empty without a family.
std::string system_font_style(std::string_view family);

}  // namespace kestrane
