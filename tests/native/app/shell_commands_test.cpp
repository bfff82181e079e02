/*
 * Checks the table built by shell_commands, looking each command up by name and running it with an
 * ArgReader over the given JSON and a shared AppState. A RecordingDesktop stands in for the
 * desktop, so opening links and revealing files only appends to lists that the tests inspect. The
 * tests pin the table's names and order, the exact JSON each command answers, and which arguments
 * are refused. They also check that refused calls never reach the desktop.
 */
#include "app/shell_commands.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "platform/desktop.hpp"

namespace kestrane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Records each request in arrival order instead of acting on it.
class RecordingDesktop final : public Desktop {
 public:
  void open_url(const std::string& address) override { urls.push_back(address); }
  void reveal_file(const std::string& path) override { revealed.push_back(path); }

  std::vector<std::string> urls;
  std::vector<std::string> revealed;
};

class ShellCommandsTest : public ::testing::Test {
 protected:
  CommandResult call(std::string_view name, const Json& args) {
    const auto found = std::ranges::find(commands, name, &Command::name);
    EXPECT_NE(found, commands.end()) << name;
    ArgReader reader(name, args);
    return found->run(reader, state);
  }

  // Puts successes and failures into one string so a single EXPECT_EQ shows which one came back; a
  // success is the compact JSON dump.
  static std::string reply_text(const CommandResult& result) {
    return result ? result->dump() : "failure: " + result.error();
  }

  RecordingDesktop desktop;
  // No shell is attached; window_effect holds a value so platform_info can answer, and single
  // tests change or reset it.
  AppState state{.shell = nullptr, .window_effect = false};
  std::vector<Command> commands = shell_commands(desktop);
};

TEST_F(ShellCommandsTest, TableHoldsTheFiveCommandsAllInPlace) {
  std::vector<std::string_view> names;
  for (const Command& command : commands) {
    names.push_back(command.name);
    EXPECT_EQ(command.runs, Runs::InPlace) << command.name;
  }
  // Order matters here, since ElementsAre compares position by position.
  EXPECT_THAT(names, ElementsAre("platform_info", "screen_permission", "open_screen_settings",
                                 "open_website", "reveal_path"));
}

TEST_F(ShellCommandsTest, PlatformInfoReportsTheSharedWindowEffect) {
  state.window_effect = false;
  EXPECT_EQ(reply_text(call("platform_info", Json::object())),
            R"({"os":"linux","windowEffect":false,"nativeMenu":false})");
  state.window_effect = true;
  EXPECT_EQ(reply_text(call("platform_info", Json::object())),
            R"({"os":"linux","windowEffect":true,"nativeMenu":false})");
}

TEST_F(ShellCommandsTest, PlatformInfoWithoutRegisteredWindowEffectNamesTheMissingState) {
  // Clears the optional, as when setup never registered the effect.
  state.window_effect.reset();
  const CommandResult result = call("platform_info", Json::object());
  ASSERT_FALSE(result);
  EXPECT_THAT(result.error(), HasSubstr("WindowEffectState"));
}

TEST_F(ShellCommandsTest, ScreenPermissionIsGrantedWhateverPromptSays) {
  for (const bool prompt : {true, false}) {
    EXPECT_EQ(reply_text(call("screen_permission", Json{{"prompt", prompt}})),
              R"({"granted":true,"canOpenSettings":false,"message":""})");
  }
}

TEST_F(ShellCommandsTest, ScreenPermissionNeedsABooleanPrompt) {
  // The key must be exactly "prompt" and its value a JSON boolean; null, a string or a number all
  // fail.
  for (const Json& args : {Json::object(), Json{{"Prompt", true}}, Json{{"prompt", nullptr}},
                           Json{{"prompt", "true"}}, Json{{"prompt", 1}}}) {
    const CommandResult result = call("screen_permission", args);
    ASSERT_FALSE(result) << args.dump();
    EXPECT_THAT(result.error(), HasSubstr("`prompt`")) << args.dump();
  }
}

TEST_F(ShellCommandsTest, OpenScreenSettingsDoesNothing) {
  // The reply is JSON null, not an empty object.
  EXPECT_EQ(reply_text(call("open_screen_settings", Json::object())), "null");
  EXPECT_THAT(desktop.urls, IsEmpty());
  EXPECT_THAT(desktop.revealed, IsEmpty());
}

TEST_F(ShellCommandsTest, OpenWebsiteOpensTheTwoKnownPages) {
  EXPECT_EQ(reply_text(call("open_website", Json{{"page", "support"}})), "null");
  // Extra keys next to page are ignored.
  EXPECT_EQ(reply_text(call("open_website", Json{{"page", "download"}, {"extra", 1}})), "null");
  EXPECT_THAT(desktop.urls,
              ElementsAre("https://kestrane.app/support", "https://kestrane.app/download"));
}

TEST_F(ShellCommandsTest, OpenWebsiteRefusesEveryOtherPageAsSent) {
  // Matching is exact and case-sensitive with no trimming, and the error quotes the page as it was
  // sent.
  for (const std::string page : {"Support", "DOWNLOAD", "", "support ", " download",
                                 "support/../admin", "supports", "https://evil.example"}) {
    const CommandResult result = call("open_website", Json{{"page", page}});
    ASSERT_FALSE(result) << page;
    EXPECT_EQ(result.error(), "Unknown page '" + page + "'.");
  }
  EXPECT_THAT(desktop.urls, IsEmpty());
}

TEST_F(ShellCommandsTest, OpenWebsiteWithoutATextPageIsRejectedBeforeOpeningAnything) {
  for (const Json& args : {Json::object(), Json{{"page", nullptr}}, Json{{"page", 7}}}) {
    const CommandResult result = call("open_website", args);
    ASSERT_FALSE(result) << args.dump();
    EXPECT_THAT(result.error(), HasSubstr("`page`"));
  }
  EXPECT_THAT(desktop.urls, IsEmpty());
}

TEST_F(ShellCommandsTest, RevealPathHandsThePathOnUnchanged) {
  // Spaces, quotes, backslashes and doubled slashes must all reach the desktop unchanged, with no
  // normalising.
  const std::vector<std::string> paths{
      "/home/op/Documents/Kestrane/session-2024-05-01.csv",
      "/home/op/My Documents/Kestrane/session log.csv",
      R"(/home/op/a "quoted" name.csv)",
      R"(/home/op/back\slash.csv)",
      "/home/op//double//slashes.csv",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(reply_text(call("reveal_path", Json{{"path", path}})), "null") << path;
  }
  EXPECT_EQ(desktop.revealed, paths);
}

TEST_F(ShellCommandsTest, RevealPathWithoutATextPathIsRejected) {
  // A differently cased key or a non-string value counts as missing.
  for (const Json& args :
       {Json::object(), Json{{"PATH", "/tmp/x"}}, Json{{"path", Json::array()}}}) {
    const CommandResult result = call("reveal_path", args);
    ASSERT_FALSE(result) << args.dump();
    EXPECT_THAT(result.error(), HasSubstr("`path`"));
  }
  EXPECT_THAT(desktop.revealed, IsEmpty());
}

}  // namespace
}  // namespace kestrane
