#include "app/camera_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/app_state.hpp"
#include "service_harness.hpp"

namespace kestrane {
namespace {

using camera::testing::ServiceHarness;

struct CommandHarness : ServiceHarness {
  CommandHarness() { state.camera = service.get(); }

  CommandResult run(std::string_view name, const Json& args = Json::object()) {
    ArgReader reader(name, args);
    return command(name).run(reader, state);
  }

  const Command& command(std::string_view name) {
    const auto found = std::ranges::find(table, name, &Command::name);
    EXPECT_NE(found, table.end());
    return *found;
  }

  std::vector<Command> table = camera_commands();
  AppState state;
};

TEST(CameraCommands, RunWhereTheBridgeExpects) {
  CommandHarness h;
  EXPECT_EQ(h.command("camera_connect").runs, Runs::Task);
  EXPECT_EQ(h.command("camera_disconnect").runs, Runs::Task);
  EXPECT_EQ(h.command("camera_status").runs, Runs::InPlace);
}

TEST(CameraCommands, ReplyWithTheRecordsAsJson) {
  CommandHarness h;
  EXPECT_EQ(h.run("camera_status")->dump(),
            R"({"connected":false,"model":"","message":"","supported":true})");
  EXPECT_EQ(h.run("camera_connect", Json{{"extra", 1}})->dump(),
            R"({"connected":true,"model":"Canon EOS R6","message":"","supported":true})");
  EXPECT_EQ(h.run("camera_disconnect")->dump(), "null");
}

TEST(CameraCommands, AFailedConnectFailsWithItsMessage) {
  CommandHarness h;
  h.sdk->script("EdsGetCameraList", {0x2});
  EXPECT_EQ(h.run("camera_connect").error(), "Listing cameras failed (SDK error 0x00000002).");
}

TEST(CameraCommands, BadArgumentsFailWithoutStartingTheThread) {
  CommandHarness h;
  for (const auto name : {"camera_connect", "camera_disconnect", "camera_status"}) {
    const auto reply = h.run(name, Json::array());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("invalid arguments for command")) << reply.error();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(h.sdk->count("EdsInitializeSDK"), 0);
}

}  // namespace
}  // namespace kestrane
