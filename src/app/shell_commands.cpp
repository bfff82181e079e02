/*
 * Commands the page calls for platform details, screen-capture consent and opening things on the
 * desktop; the two desktop commands capture desktop by reference and hand it the page's text.
 */
#include "app/shell_commands.hpp"

#include "app/app_state.hpp"
#include "platform/desktop.hpp"

namespace kestrane {

namespace {

CommandResult platform_info(ArgReader&, AppState& state) {
  // window_effect stays empty until setup_app sets it, so a call made before setup gets this
  // failure.
  if (!state.window_effect) {
    return std::unexpected(
        std::string("state not managed for command `platform_info`: WindowEffectState"));
  }
  return Json{{"os", "linux"}, {"windowEffect", *state.window_effect}, {"nativeMenu", false}};
}

// Screen capture needs no consent here, so `prompt` is read only to hold the page to
// the command's declared arguments.
CommandResult screen_permission(ArgReader& args, AppState&) {
  args.boolean("prompt");
  if (!args.ok()) return args.failure();
  // Consent is always reported as granted, with no settings page to open.
  return Json{{"granted", true}, {"canOpenSettings", false}, {"message", ""}};
}

// There is nothing to open, so it only answers null.
CommandResult open_screen_settings(ArgReader&, AppState&) { return Json(nullptr); }

CommandResult open_website(Desktop& desktop, ArgReader& args) {
  const auto page = args.text("page");
  if (!args.ok()) return args.failure();
  // Only these two page names are accepted; "support" opens the base address followed by
  // "/support".
  if (*page != "support" && *page != "download") {
    return std::unexpected("Unknown page '" + *page + "'.");
  }
  desktop.open_url(std::string(website_base) + "/" + *page);
  return Json(nullptr);
}

CommandResult reveal_path(Desktop& desktop, ArgReader& args) {
  const auto path = args.text("path");
  if (!args.ok()) return args.failure();
  desktop.reveal_file(*path);
  return Json(nullptr);
}

}  // namespace

std::vector<Command> shell_commands(Desktop& desktop) {
  return {
      {"platform_info", Runs::InPlace, platform_info},
      {"screen_permission", Runs::InPlace, screen_permission},
      {"open_screen_settings", Runs::InPlace, open_screen_settings},
      {"open_website", Runs::InPlace,
       [&desktop](ArgReader& args, AppState&) { return open_website(desktop, args); }},
      {"reveal_path", Runs::InPlace,
       [&desktop](ArgReader& args, AppState&) { return reveal_path(desktop, args); }},
  };
}

}  // namespace kestrane
