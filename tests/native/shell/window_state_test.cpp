/*
 * Tests saving the main window's geometry. Only the label "main" is tracked, and it is serialised
 * to and parsed from a JSON object keyed by that label. Another test fits saved geometry onto the
 * current monitors, and the last one saves and loads through a real file.
 */
#include "shell/window_state.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrane {
namespace {

TEST(WindowStateFilter, TracksOnlyMain) {
  EXPECT_TRUE(window_state_filter("main"));
  // The match is exact and case-sensitive.
  for (const char* label : {"Main", "MAIN", "main ", "mai", "mainx", "overlay-1", ""}) {
    EXPECT_FALSE(window_state_filter(label)) << label;
  }
}

TEST(WindowStateFile, RoundTripsTheGeometryOfMainOnly) {
  // Negative coordinates are valid, for example a window partly left of the primary monitor.
  const WindowGeometry geometry{-20, 35, 1100, 800, true};
  const std::string text = serialize_window_state(geometry);
  EXPECT_EQ(text, R"({"main":{"x":-20,"y":35,"width":1100,"height":800,"maximized":true}})");
  const auto read = parse_window_state(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->x, -20);
  EXPECT_EQ(read->height, 800);
  EXPECT_TRUE(read->maximized);
}

TEST(WindowStateFile, RefusesAnythingUnreadable) {
  // Refused: a missing main entry or field, a string or fractional number, zero width, negative
  // height, and an x beyond the range of int.
  for (const char* text : {
           "",
           "{",
           "not json",
           "[]",
           R"({"overlay-1":{"x":0,"y":0,"width":900,"height":700,"maximized":false}})",
           R"({"main":[]})",
           R"({"main":{"x":0,"y":0,"width":900,"height":700}})",
           R"({"main":{"x":"0","y":0,"width":900,"height":700,"maximized":false}})",
           R"({"main":{"x":0.5,"y":0,"width":900,"height":700,"maximized":false}})",
           R"({"main":{"x":0,"y":0,"width":0,"height":700,"maximized":false}})",
           R"({"main":{"x":0,"y":0,"width":900,"height":-1,"maximized":false}})",
           R"({"main":{"x":99999999999,"y":0,"width":900,"height":700,"maximized":false}})",
       }) {
    EXPECT_FALSE(parse_window_state(text)) << text;
  }
}

struct PlacementCase {
  const char* name;
  WindowGeometry saved;
  int width, height;
  bool keeps_position;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, KeepsTheWindowUsableOnTodaysMonitors) {
  // Two monitors side by side: 1920x1080 at the origin and 1280x1024 starting at x 1920.
  const std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  const PlacementCase& c = GetParam();
  const WindowPlacement placement = place_saved_window(c.saved, monitors, {860, 620});
  EXPECT_EQ(placement.width, c.width);
  EXPECT_EQ(placement.height, c.height);
  EXPECT_EQ(placement.position.has_value(), c.keeps_position);
  if (c.keeps_position) {
    EXPECT_EQ(*placement.position, std::pair(c.saved.x, c.saved.y));
  }
  EXPECT_EQ(placement.maximized, c.saved.maximized);
}

// 300x200 is raised to the 860x620 minimum. 5000x4000 comes down to 1920x1080. Positions off every
// monitor, or with the top 500 pixels above the desktop, are dropped while the size is kept. x
// -400 is kept. The maximized flag always carries through.
INSTANTIATE_TEST_SUITE_P(
    Table, Placement,
    ::testing::Values(
        PlacementCase{"as_saved", {100, 80, 1100, 800, false}, 1100, 800, true},
        PlacementCase{"on_second_monitor", {2000, 100, 1000, 700, true}, 1000, 700, true},
        PlacementCase{"below_minimum", {0, 0, 300, 200, false}, 860, 620, true},
        PlacementCase{"larger_than_any_monitor", {0, 0, 5000, 4000, false}, 1920, 1080, true},
        PlacementCase{"off_every_monitor", {40000, 40000, 900, 700, false}, 900, 700, false},
        PlacementCase{"title_bar_above_the_top", {100, -500, 900, 700, false}, 900, 700, false},
        PlacementCase{"partly_left_of_the_desktop", {-400, 100, 900, 700, false}, 900, 700, true}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST(Placement, WithoutMonitorsKeepsNoPosition) {
  // With no monitors the position is dropped, but the saved size is kept.
  const WindowPlacement placement = place_saved_window({10, 10, 900, 700, false}, {}, {860, 620});
  EXPECT_FALSE(placement.position);
  EXPECT_EQ(placement.width, 900);
}

TEST(WindowStateFile, SavesAndLoadsThroughTheFileSystem) {
  const auto folder = std::filesystem::temp_directory_path() / "kestrane-window-state-test";
  // A fixed path, cleared first so a leftover file cannot make the first load succeed.
  std::filesystem::remove_all(folder);
  const auto file = folder / "data" / std::string(kWindowStateFile);
  EXPECT_FALSE(load_window_state(file));
  // The data folder does not exist yet, so saving has to create it.
  ASSERT_TRUE(save_window_state(file, {1, 2, 900, 700, false}));
  const auto loaded = load_window_state(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width, 900);
  // Saving goes through a .tmp file, which must be gone once it succeeds.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kestrane
