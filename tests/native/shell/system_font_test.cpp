/*
 * system_font_style turns a font family into a :root rule that sets --system-font to a quoted CSS
 * string, escaping anything that could break out of the string.
 */
#include "shell/system_font.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrane {
namespace {

TEST(SystemFontStyle, NamesTheFamilyAsOneCssString) {
  // Quotes and backslashes get a backslash in front. Newline and DEL become hex escapes followed
  // by a space, "\a " and "\7f ", so the next character cannot be read as another hex digit.
  // Non-ASCII letters pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Cantarell", R"(:root { --system-font: "Cantarell"; })"},
      {"DejaVu Sans", R"(:root { --system-font: "DejaVu Sans"; })"},
      {"Noto Sans CJK JP", R"(:root { --system-font: "Noto Sans CJK JP"; })"},
      {"Ünïcode Sans", R"(:root { --system-font: "Ünïcode Sans"; })"},
      // Nothing in a family's name may end the string or the rule.
      {R"(Evil"; } body { display: none; } :root { --x: ")",
       R"(:root { --system-font: "Evil\"; } body { display: none; } :root { --x: \""; })"},
      {R"(Back\slash)", R"(:root { --system-font: "Back\\slash"; })"},
      {"Line\nBreak\x7f", R"(:root { --system-font: "Line\a Break\7f "; })"},
  };
  for (const auto& [family, style] : cases) {
    EXPECT_EQ(system_font_style(family), style) << family;
  }
}

// An empty family gives no rule at all.
TEST(SystemFontStyle, IsEmptyWithoutAFamily) { EXPECT_EQ(system_font_style(""), ""); }

}  // namespace
}  // namespace kestrane
