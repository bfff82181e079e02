#pragma once

#include <string>
#include <string_view>

namespace kestrane::eyedropper {

// Puts `detail` in place of the "{}" of a message pattern.
inline std::string fill_message(std::string_view pattern, std::string_view detail) {
  std::string text(pattern);
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, detail);
  return text;
}

}  // namespace kestrane::eyedropper
