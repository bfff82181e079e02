#include "shell/system_font.hpp"

#include <cstdio>

namespace kestrane {

namespace {

// A CSS string: quotes and backslashes escaped, control characters as hex
// escapes, so no family name can end the string or the rule.
std::string css_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%x ", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + '"';
}

}  // namespace

std::string system_font_style(std::string_view family) {
  if (family.empty()) return {};
  return ":root { --system-font: " + css_string(family) + "; }";
}

}  // namespace kestrane
