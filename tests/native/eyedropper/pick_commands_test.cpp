/*
 * Tests the eyedropper command table against a `FakeShell`, a `FakeDisplays` capturer and a real
 * `FrameStore`, all reached through one `AppState`. `start_pick` hides main and captures all
 * displays with a 60 ms pause. It then stores the frames and sample size and opens one hidden
 * overlay per display, placing, showing and focusing each in capture order. `finish_pick` and
 * `cancel_pick` close the overlays, clear the frames, bring main back and emit a `pick-result`
 * event. `get_frame_meta` reports a stored frame's geometry with the sample size. Shell requests
 * are rendered as text so whole sequences compare as strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.hpp"
#include "app/eyedropper_commands.hpp"
#include "eyedropper/frame_store.hpp"
#include "eyedropper/pick.hpp"
#include "support/fake_shell.hpp"

namespace kestrane::eyedropper {
namespace {

using ::testing::ElementsAre;
using testing::FakeShell;
using ::testing::IsEmpty;

// Records the pause and window scale of each call, then either throws or returns the preset
// `next`.
class FakeDisplays final : public DisplayCapturer {
 public:
  Result<std::vector<DisplayCapture>> capture_all_displays(std::chrono::milliseconds pause,
                                                           int window_scale) override {
    pauses.push_back(pause);
    window_scales.push_back(window_scale);
    if (throws) throw std::runtime_error("out of memory");
    return next;
  }

  // Handed back unchanged on every call, and may hold an error message.
  Result<std::vector<DisplayCapture>> next;
  bool throws = false;
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<int> window_scales;
};

// A capture at the given desktop position, filled with 0x40. The arguments are reordered into
// DisplayCapture field order.
DisplayCapture display(std::uint32_t id, std::int32_t x, std::int32_t y, std::uint32_t width,
                       std::uint32_t height, double scale = 1.0) {
  return {std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0x40),
          scale,
          id,
          width,
          height,
          x,
          y};
}

// A request as readable text: "overlay-7 position 10,20".
std::string describe(const std::pair<std::string, WindowRequest>& entry) {
  const auto& [label, request] = entry;
  return label + " " +
         std::visit(
             [](const auto& r) -> std::string {
               using R = std::decay_t<decltype(r)>;
               if constexpr (std::is_same_v<R, window_request::Show>) return "show";
               if constexpr (std::is_same_v<R, window_request::Hide>) return "hide";
               if constexpr (std::is_same_v<R, window_request::Focus>) return "focus";
               if constexpr (std::is_same_v<R, window_request::Close>) return "close";
               if constexpr (std::is_same_v<R, window_request::Maximize>) return "maximize";
               if constexpr (std::is_same_v<R, window_request::Unminimize>) return "unminimize";
               if constexpr (std::is_same_v<R, window_request::Position>)
                 return "position " + std::to_string(r.x) + "," + std::to_string(r.y);
               if constexpr (std::is_same_v<R, window_request::Size>)
                 return "size " + std::to_string(r.width) + "x" + std::to_string(r.height);
             },
             request);
}

class PickCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { shell.windows = {"main"}; }

  // Finds the command by name, as the app's dispatcher would, and runs it with an `ArgReader` over
  // `args` against the fixture's shared state.
  CommandResult call(std::string_view name, const Json& args = Json::object()) {
    const auto found = std::ranges::find(commands, name, &Command::name);
    EXPECT_NE(found, commands.end()) << name;
    ArgReader reader(name, args);
    return found->run(reader, state);
  }

  static std::string reply(const CommandResult& result) {
    // A success is the JSON result dumped, so a null result reads "null". A failure is its message
    // after "failure: ".
    return result ? result->dump() : "failure: " + result.error();
  }

  std::vector<std::string> requests() const {
    std::vector<std::string> texts;
    for (const auto& entry : shell.requests) texts.push_back(describe(entry));
    return texts;
  }

  // Renders get_frame_meta for `id` as text, which is "null" when no frame with that id is stored.
  std::string meta(std::uint32_t id) { return reply(call("get_frame_meta", {{"id", id}})); }

  FakeShell shell;
  FakeDisplays displays;
  FrameStore store;
  // The state points at fixture members, so commands act on the same shell, capturer and store
  // that the assertions inspect.
  AppState state{.shell = &shell, .window_effect = false, .frames = &store, .displays = &displays};
  std::vector<Command> commands = eyedropper_commands();
};

TEST_F(PickCommandsTest, TableHoldsTheFourCommandsWithStartPickAsATask) {
  std::vector<std::pair<std::string_view, Runs>> entries;
  for (const Command& c : commands) entries.emplace_back(c.name, c.runs);
  // `start_pick` is the only command that runs as a task, and the other three run in place.
  EXPECT_THAT(entries, ElementsAre(std::pair{"start_pick", Runs::Task},
                                   std::pair{"finish_pick", Runs::InPlace},
                                   std::pair{"cancel_pick", Runs::InPlace},
                                   std::pair{"get_frame_meta", Runs::InPlace}));
}

TEST_F(PickCommandsTest, StartPickCoversEveryDisplayWithAnOverlayInOrder) {
  // The first display sits left of the origin at scale 1.5, with an id above INT32_MAX to check
  // that labels and pages print it unsigned.
  displays.next =
      std::vector{display(4000000000u, -1920, 0, 1920, 1080, 1.5), display(7, 0, 120, 2560, 1440)};
  EXPECT_EQ(reply(call("start_pick", {{"sampleSize", 3}})), "null");

  // The displays are captured exactly once, with a 60 ms pause.
  EXPECT_THAT(displays.pauses, ElementsAre(std::chrono::milliseconds(60)));
  ASSERT_EQ(shell.created_specs.size(), 2u);
  const WindowSpec& first = shell.created_specs[0];
  EXPECT_EQ(first.label, "overlay-4000000000");
  EXPECT_EQ(first.page, "overlay.html?frame=4000000000");
  // Overlays are created untitled, undecorated, fixed in size, above other windows, off the
  // taskbar and hidden. They are shown only after being placed.
  EXPECT_EQ(first.title, "");
  EXPECT_FALSE(first.decorated);
  EXPECT_FALSE(first.resizable);
  EXPECT_TRUE(first.keep_above);
  EXPECT_TRUE(first.skip_taskbar);
  EXPECT_FALSE(first.visible);
  EXPECT_EQ(shell.created_specs[1].page, "overlay.html?frame=7");
  // Main is hidden once before any overlay opens, then each overlay gets position, size, show and
  // focus in capture order.
  EXPECT_THAT(requests(),
              ElementsAre("main hide", "overlay-4000000000 position -1920,0",
                          "overlay-4000000000 size 1920x1080", "overlay-4000000000 show",
                          "overlay-4000000000 focus", "overlay-7 position 0,120",
                          "overlay-7 size 2560x1440", "overlay-7 show", "overlay-7 focus"));
  // The metadata combines the frame's geometry and scale with the sampleSize passed to
  // `start_pick`.
  EXPECT_EQ(meta(4000000000u),
            R"({"id":4000000000,"width":1920,"height":1080,"scaleFactor":1.5,"sampleSize":3})");
  // Starting a pick emits no event.
  EXPECT_THAT(shell.events, IsEmpty());
}

// The capture gets the toolkit's scale; the overlays are still placed in device
// pixels, which the shell turns into its own units.
TEST_F(PickCommandsTest,
       WhereTheToolkitScalesWindowsTheCaptureIsToldAndPlacementStaysInDevicePixels) {
  shell.toolkit_scale = 2;
  displays.next = std::vector{display(5, 960, 0, 960, 1080, 2.0)};
  ASSERT_EQ(reply(call("start_pick", {{"sampleSize", 1}})), "null");
  // The toolkit scale of 2 reaches the capturer, yet the overlay keeps the captured 960,0 and
  // 960x1080.
  EXPECT_THAT(displays.window_scales, ElementsAre(2));
  EXPECT_THAT(requests(),
              ElementsAre("main hide", "overlay-5 position 960,0", "overlay-5 size 960x1080",
                          "overlay-5 show", "overlay-5 focus"));
}

TEST_F(PickCommandsTest, SampleSizeZeroIsStoredAsOne) {
  displays.next = std::vector{display(1, 0, 0, 2, 2)};
  ASSERT_EQ(reply(call("start_pick", {{"sampleSize", 0}})), "null");
  // A sampleSize of 0 reads back as 1.
  EXPECT_EQ(meta(1), R"({"id":1,"width":2,"height":2,"scaleFactor":1.0,"sampleSize":1})");
}

TEST_F(PickCommandsTest, ACaptureFailureBringsMainBackAndLeavesTheStoreAlone) {
  store.replace_frames({display(9, 0, 0, 1, 1)});
  store.set_sample_size(4);
  // Each case pairs an error returned by the capturer with the text of a thrown exception. An
  // empty second field means the capturer returns the error. Otherwise it throws, and the command
  // reports "Capture task failed: " plus the exception's message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Could not list displays: the X server did not answer the monitor list", ""},
      {"No displays found.", ""},
      {"Every display failed to capture.", ""},
      {"", "Capture task failed: out of memory"},
  };
  for (const auto& [failure, thrown] : cases) {
    shell.requests.clear();
    displays.next = std::unexpected(failure);
    displays.throws = !thrown.empty();
    EXPECT_EQ(reply(call("start_pick", {{"sampleSize", 2}})),
              "failure: " + (thrown.empty() ? failure : thrown));
    // Even when capture fails, main is hidden first and then shown and focused again.
    EXPECT_THAT(requests(), ElementsAre("main hide", "main show", "main focus"));
    // Frame 9 and sample size 4 survive each failure, so the store is written only after a
    // successful capture.
    EXPECT_EQ(meta(9), R"({"id":9,"width":1,"height":1,"scaleFactor":1.0,"sampleSize":4})");
  }
  EXPECT_THAT(shell.created_specs, IsEmpty());
}

TEST_F(PickCommandsTest, AnOverlayThatCannotOpenClosesTheOthersAndClearsTheFrames) {
  // Creating a window whose label is already taken fails, which makes the second overlay fail to
  // open.
  shell.windows.insert("overlay-2");  // the label is taken
  displays.next =
      std::vector{display(1, 0, 0, 4, 4), display(2, 4, 0, 4, 4), display(3, 8, 0, 4, 4)};
  EXPECT_EQ(reply(call("start_pick", {{"sampleSize", 5}})),
            "failure: Could not open the eyedropper overlay: a window with the label 'overlay-2' "
            "already exists");
  std::vector<std::string> sent = requests();
  // The shell lists its windows in its own order; only the set of closes matters.
  ASSERT_GE(sent.size(), 5u);
  // The first five requests (main hide and overlay-1's setup) and the last two (main show and
  // focus) keep their places. Only the closes between them are sorted: with 9 requests, that is
  // the range [5, 7).
  std::sort(sent.begin() + 5, sent.end() - 2);
  // Overlay-3 is never opened. The pre-existing overlay-2 is closed along with overlay-1.
  EXPECT_THAT(sent, ElementsAre("main hide", "overlay-1 position 0,0", "overlay-1 size 4x4",
                                "overlay-1 show", "overlay-1 focus", "overlay-1 close",
                                "overlay-2 close", "main show", "main focus"));
  // The frames stored by this start are cleared, while the sample size from it remains.
  EXPECT_EQ(meta(1), "null");
  EXPECT_EQ(store.sample_size(), 5u);
  EXPECT_EQ(shell.windows, std::set<std::string>{"main"});
}

TEST_F(PickCommandsTest, AStartPickDuringAPickFailsAtTheFirstTakenLabel) {
  displays.next = std::vector{display(1, 0, 0, 4, 4), display(2, 4, 0, 4, 4)};
  ASSERT_EQ(reply(call("start_pick", {{"sampleSize", 1}})), "null");
  shell.requests.clear();
  // The first pick's overlays still hold their labels, so the second start captures and then fails
  // on overlay-1.
  EXPECT_EQ(reply(call("start_pick", {{"sampleSize", 1}})),
            "failure: Could not open the eyedropper overlay: a window with the label 'overlay-1' "
            "already exists");
  EXPECT_EQ(displays.pauses.size(), 2u) << "the second pick captures again";
  // The failed second start closes every overlay, including those of the first pick.
  EXPECT_EQ(shell.windows, std::set<std::string>{"main"});
  EXPECT_EQ(meta(1), "null");
  EXPECT_EQ(requests().back(), "main focus");
}

TEST_F(PickCommandsTest, FinishAndCancelEndThePickAndTellEveryPage) {
  displays.next = std::vector{display(1, 0, 0, 4, 4), display(2, 4, 0, 4, 4)};
  ASSERT_EQ(reply(call("start_pick", {{"sampleSize", 1}})), "null");
  shell.requests.clear();
  // An arbitrary JSON value, including an unknown key, passes through to the event unchanged.
  const Json result = Json::parse(R"({"r":10.5,"g":20,"b":30,"clipped":false,"extra":[1,{}]})");
  EXPECT_EQ(reply(call("finish_pick", {{"result", result}})), "null");
  std::vector<std::string> sent = requests();
  // The two overlay closes come in the shell's order, so only they are sorted.
  std::sort(sent.begin(), sent.begin() + 2);
  EXPECT_THAT(sent, ElementsAre("overlay-1 close", "overlay-2 close", "main show", "main focus"));
  EXPECT_EQ(meta(1), "null");

  // Once the pick has ended, another ending only brings main back and tells again.
  shell.requests.clear();
  EXPECT_EQ(reply(call("cancel_pick")), "null");
  EXPECT_EQ(reply(call("finish_pick", {{"result", "anything"}})), "null");
  // With no overlays left, each ending is just main show and main focus.
  EXPECT_THAT(requests(), ElementsAre("main show", "main focus", "main show", "main focus"));
  ASSERT_EQ(shell.events.size(), 3u);
  for (const auto& event : shell.events) EXPECT_EQ(event.name, "pick-result");
  EXPECT_EQ(shell.events[0].payload.dump(), result.dump());
  // `cancel_pick` sends a null payload, while `finish_pick` forwards whatever `result` holds, even
  // a plain string.
  EXPECT_EQ(shell.events[1].payload, nullptr);
  EXPECT_EQ(shell.events[2].payload, "anything");
}

TEST_F(PickCommandsTest, BadArgumentsChangeNothing) {
  displays.next = std::vector{display(1, 0, 0, 4, 4)};
  // These calls fail in order: sampleSize missing, sampleSize negative, result missing, and id
  // given as a string.
  EXPECT_FALSE(call("start_pick", Json::object()));
  EXPECT_FALSE(call("start_pick", {{"sampleSize", -1}}));
  EXPECT_FALSE(call("finish_pick", Json::object()));
  EXPECT_FALSE(call("get_frame_meta", {{"id", "1"}}));
  EXPECT_THAT(shell.requests, IsEmpty());
  EXPECT_THAT(shell.events, IsEmpty());
  // No capture was attempted, so argument checks run before any work.
  EXPECT_THAT(displays.pauses, IsEmpty());
}

TEST_F(PickCommandsTest, WithoutAMainWindowThePickStillEnds) {
  // With no windows at all, including main, the main hide, show and focus requests find nothing to
  // act on.
  shell.windows.clear();
  displays.next = std::vector{display(1, 0, 0, 4, 4)};
  ASSERT_EQ(reply(call("start_pick", {{"sampleSize", 1}})), "null");
  ASSERT_EQ(reply(call("cancel_pick")), "null");
  EXPECT_THAT(shell.windows, IsEmpty());
  // The pick still ends and emits its one event.
  EXPECT_EQ(shell.events.size(), 1u);
}

}  // namespace
}  // namespace kestrane::eyedropper
