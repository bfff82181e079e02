/*
 * Asks fontconfig which concrete family it substitutes for the system-ui generic, and returns an
 * empty string when any step fails.
 */
#include "shell/gtk/system_ui_family.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace kestrane::gtk {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

std::string system_ui_family() {
  // Built by hand: in fontconfig's name syntax "system-ui" is the family "system"
  // at size "ui".
  PatternPtr pattern(FcPatternCreate());
  if (!pattern ||
      !FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("system-ui"))) {
    return {};
  }
  // The configured and default substitutions run before matching, so any alias set up for
  // system-ui applies.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* family = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch) return {};
  // family points into match, so it is copied into the returned string before match is destroyed.
  return reinterpret_cast<const char*>(family);
}

}  // namespace kestrane::gtk
