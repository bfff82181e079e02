/*
 * Runs the camera commands through a CommandDispatcher, with a scripted SDK from ServiceHarness
 * behind them. Tasks run inline, so by the time each dispatch returns it has either called its
 * reply callback or declined. The tests check where each command runs and the JSON shape of its
 * replies. They also check that arguments are read before any camera work or SDK start.
 */
#include "app/camera_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "app/app_state.hpp"
#include "app/dispatcher.hpp"
#include "service_harness.hpp"

namespace kestrane {
namespace {

using camera::testing::ServiceHarness;

// Runs a task where it is started, so a command's reply is there when dispatch returns.
struct InlineTasks final : TaskRuntime {
  void spawn(std::function<void()> task) override { task(); }
};

struct CommandHarness : ServiceHarness {
  // Hands the harness's camera service to the state so the commands reach it.
  CommandHarness() { state.camera = service.get(); }

  // Through the dispatcher, which reads the arguments before any body runs.
  CommandResult run(std::string_view name, const Json& args = Json::object()) {
    // Stays empty if the dispatcher never calls back, which becomes the "declined" failure below.
    std::optional<CommandResult> reply;
    // A fresh dispatcher per call shares the table, state and task runner with every other call.
    CommandDispatcher dispatcher(table, state, tasks);
    dispatcher.dispatch(
        {std::string(name), args, "main", [&](CommandResult r) { reply = std::move(r); }});
    return reply.value_or(std::unexpected(std::string("declined")));
  }

  const Command& command(std::string_view name) {
    const auto found = std::ranges::find(table, name, &Command::name);
    EXPECT_NE(found, table.end());
    return *found;
  }

  std::vector<Command> table = camera_commands();
  AppState state;
  InlineTasks tasks;
};

// camera_status is the only command here that runs in place; the others listed go through the task
// runner.
TEST(CameraCommands, RunWhereTheBridgeExpects) {
  CommandHarness h;
  EXPECT_EQ(h.command("camera_connect").runs, Runs::Task);
  EXPECT_EQ(h.command("camera_disconnect").runs, Runs::Task);
  EXPECT_EQ(h.command("camera_status").runs, Runs::InPlace);
  for (const auto name :
       {"camera_exposure_options", "camera_set_exposure", "camera_apply_white_balance",
        "camera_apply_wb_shift", "camera_set_wb_preset", "camera_white_balance_mode",
        "camera_white_balance_state"}) {
    EXPECT_EQ(h.command(name).runs, Runs::Task) << name;
  }
}

TEST(CameraCommands, ReplyWithTheRecordsAsJson) {
  CommandHarness h;
  EXPECT_EQ(h.run("camera_status")->dump(),
            R"({"connected":false,"model":"","message":"","supported":true})");
  EXPECT_EQ(h.run("camera_connect", Json{{"extra", 1}})->dump(),
            R"({"connected":true,"model":"Canon EOS R6","message":"","supported":true})");
  EXPECT_EQ(h.run("camera_disconnect")->dump(), "null");
}

TEST(CameraCommands, SetExposureReadsItsArgumentsFirst) {
  CommandHarness h;
  // Argument checks come first: a missing value fails before the missing connection does, and a
  // bad setting name fails only once connected, with its case kept in the message.
  EXPECT_EQ(h.run("camera_set_exposure", Json{{"setting", "iso"}}).error(),
            "invalid args `value` for command `camera_set_exposure`: missing required key");
  EXPECT_EQ(h.run("camera_set_exposure", Json{{"setting", "iso"}, {"value", 72}}).error(),
            "No camera connected.");
  ASSERT_TRUE(h.run("camera_connect"));
  EXPECT_EQ(h.run("camera_set_exposure", Json{{"setting", "Iso"}, {"value", 72}}).error(),
            "Unknown exposure setting 'Iso'.");
  EXPECT_EQ(h.run("camera_exposure_options")->at("shootingMode"), "Program");
}

TEST(CameraCommands, WhiteBalanceRepliesAsTheBridgeExpects) {
  CommandHarness h;
  ASSERT_TRUE(h.run("camera_connect"));
  EXPECT_EQ(h.run("camera_white_balance_mode")->dump(), R"("Auto")");
  EXPECT_EQ(h.run("camera_set_wb_preset", Json{{"preset", "flash"}})->dump(), R"("Flash")");
  EXPECT_EQ(h.run("camera_white_balance_state")->dump(),
            R"({"mode":"Flash","modeCode":5,"kelvin":null,"nominalKelvin":6000,"shiftGm":0,)"
            R"("shiftAb":0})");
  EXPECT_EQ(h.run("camera_apply_wb_shift", Json{{"shiftGm", -2}, {"shiftAb", 3}})->dump(), "null");
  EXPECT_EQ(
      h.run("camera_apply_white_balance", Json{{"kelvin", 5600}, {"shiftGm", 1}, {"shiftAb", -1}})
          ->dump(),
      "null");
  EXPECT_EQ(h.run("camera_white_balance_state")->dump(),
            R"({"mode":"Colour temperature","modeCode":9,"kelvin":5600,"nominalKelvin":null,)"
            R"("shiftGm":1,"shiftAb":-1})");
  // Shifts must be integers, so the argument reader rejects 1.5.
  EXPECT_TRUE(h.run("camera_apply_wb_shift", Json{{"shiftGm", 1.5}, {"shiftAb", 0}})
                  .error()
                  .starts_with("invalid args `shiftGm`"));
}

TEST(CameraCommands, AFailedConnectFailsWithItsMessage) {
  CommandHarness h;
  h.sdk->script("EdsGetCameraList", {0x2});
  // The scripted code appears as eight hex digits.
  EXPECT_EQ(h.run("camera_connect").error(), "Listing cameras failed (SDK error 0x00000002).");
}

TEST(CameraCommands, BadArgumentsFailWithoutStartingTheThread) {
  CommandHarness h;
  for (const auto name :
       {"camera_connect", "camera_disconnect", "camera_status", "camera_exposure_options",
        "camera_set_exposure", "camera_apply_white_balance", "camera_apply_wb_shift",
        "camera_set_wb_preset"}) {
    // A JSON array instead of an object fails for each command listed before a task starts.
    const auto reply = h.run(name, Json::array());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("invalid arguments for command")) << reply.error();
  }
  // Gives any wrongly started thread time to reach the SDK before its init calls are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(h.sdk->count("EdsInitializeSDK"), 0);
}

}  // namespace
}  // namespace kestrane
