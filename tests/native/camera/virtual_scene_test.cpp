/*
 * Tests how a scene is built from JSON and how SceneFile follows a scene file on disk. The first
 * two tests give JSON straight to scene_from_json and check either the fields it fills or the
 * exact error text it returns. The VirtualSceneFile fixture writes the file with a chosen
 * modification time and builds a SceneFile whose problems are collected in `reports`. Tests then
 * check that the file is re-read only when it changes, that a broken or missing file keeps the
 * last good scene and is reported once, and that a failed first read falls back to the defaults.
 * The last test builds a SceneFile with no path at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "camera/virtual/scene_file.hpp"
#include "virtual_rig.hpp"

namespace kestrane::camera::testing {
namespace {

TEST(VirtualScene, ReadsEveryKeyOverTheDefaults) {
  const Json json = Json::parse(R"({
    "seed": 9, "plugged": false, "productName": "Canon EOS Booth B", "photoWidth": 1416,
    "card": {"present": false, "x": 0.3, "y": 0.6, "width": 0.1, "reflectance": 0.9},
    "flash": {"fires": false, "level": 1, "kelvin": 5000, "duv": 0.001},
    "ambient": {"level": 0, "kelvin": 3200, "duv": -0.001},
    "kelvinGain": 1.6, "duvPerShiftStep": 0.002,
    "body": {"aeMode": "av", "startWhiteBalance": "flash", "kelvinSupport": "shootsCustom",
             "customKelvin": 4300, "kelvinMin": 3000, "kelvinMax": 8000,
             "ignoresWhiteBalance": true, "ignoresShift": true, "busyMs": 1000,
             "files": "raw+jpeg"},
    "exif": {"byteOrder": "MM", "processingInfo": false, "isoFromLiveView": true}})");
  const auto scene = scene_from_json(json);
  ASSERT_TRUE(scene) << scene.error();
  EXPECT_EQ(scene->seed, 9u);
  EXPECT_FALSE(scene->plugged);
  EXPECT_EQ(scene->product_name, "Canon EOS Booth B");
  // photo_height is not read from the JSON but derived from the width: 1416 × 3 / 4 = 1062. The
  // multiple-of-4 rule checked below keeps that height whole.
  EXPECT_EQ(scene->photo_height(), 1062);
  EXPECT_FALSE(scene->card.present);
  EXPECT_EQ(scene->card.reflectance, 0.9);
  EXPECT_FALSE(scene->flash_fires);
  EXPECT_EQ(scene->flash.kelvin, 5000);
  EXPECT_EQ(scene->ambient.level, 0);
  EXPECT_EQ(scene->kelvin_gain, 1.6);
  // The text values are mapped to enums: "av" becomes aperture_priority, "flash" becomes
  // StartWhiteBalance::flash, "shootsCustom" becomes shoots_custom, and "raw+jpeg" further down
  // becomes raw_and_jpeg.
  EXPECT_EQ(scene->ae_dial, AeDial::aperture_priority);
  EXPECT_EQ(scene->start_white_balance, StartWhiteBalance::flash);
  EXPECT_EQ(scene->kelvin_support, KelvinSupport::shoots_custom);
  EXPECT_EQ(scene->custom_kelvin, 4300);
  EXPECT_EQ(scene->kelvin_max, 8000);
  EXPECT_TRUE(scene->ignores_white_balance);
  EXPECT_TRUE(scene->ignores_shift);
  EXPECT_EQ(scene->busy_ms, 1000);
  EXPECT_EQ(scene->files, FilesSent::raw_and_jpeg);
  // byteOrder "MM" is read as big-endian EXIF.
  EXPECT_TRUE(scene->exif_big_endian);
  EXPECT_FALSE(scene->exif_processing_info);
  EXPECT_TRUE(scene->exif_iso_from_live_view);
}

TEST(VirtualScene, NamesWhatIsWrongWithAScene) {
  // Each case holds exactly one fault, and the whole message is compared. A nested key is named by
  // its dotted path, such as flash.lvl. A value of the wrong type gets the same range text as one
  // out of range. 640.5 fails as not whole, while 642 passes the range check and fails only the
  // multiple-of-4 rule. The kelvinMin/kelvinMax case is a check across two fields, not on a single
  // value.
  const std::vector<std::pair<const char*, const char*>> cases{
      {R"([])", "the scene must be an object"},
      {R"({"flsh": {}})", "unknown key flsh"},
      {R"({"flash": {"lvl": 1}})", "unknown key flash.lvl"},
      {R"({"flash": {"level": "1"}})", "flash.level must be a number from -20 to 10"},
      {R"({"card": {"x": 1.5}})", "card.x must be a number from 0 to 1"},
      {R"({"photoWidth": 640.5})", "photoWidth must be a whole number from 64 to 8192"},
      {R"({"photoWidth": 642})", "photoWidth must be a multiple of 4"},
      {R"({"seed": -1})", "seed must be a whole number from 0"},
      {R"({"plugged": 1})", "plugged must be true or false"},
      {R"({"productName": ""})", "productName must be a text that is not empty"},
      {R"({"body": {"files": "heif"}})",
       R"(body.files must be one of "jpeg", "raw", "raw+jpeg", "none")"},
      {R"({"exif": {"byteOrder": "mm"}})", R"(exif.byteOrder must be one of "II", "MM")"},
      {R"({"body": {"kelvinMin": 6000, "kelvinMax": 5000}})",
       "body.kelvinMin must not be above body.kelvinMax"},
  };
  for (const auto& [text, message] : cases) {
    const auto scene = scene_from_json(Json::parse(text));
    // ASSERT stops at the first case that wrongly parses, and streaming the text names that case.
    ASSERT_FALSE(scene) << text;
    EXPECT_EQ(scene.error(), message);
  }
}

class VirtualSceneFile : public ::testing::Test {
 protected:
  // Sets the file's time `second` seconds ahead of now, so each write in a test gets its own,
  // later time even when writes follow one another within one clock tick.
  void write(const std::string& text, int second) {
    // The temporary stream is flushed and closed at the end of this statement. Closing it after
    // the time was set could move the time again.
    std::ofstream(path) << text;
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(second));
  }
  // The constructor reads the file at once, as the first scene() check shows, and every problem
  // text it reports is appended to `reports`.
  SceneFile follow() {
    return SceneFile(path, [this](std::string_view problem) { reports.emplace_back(problem); });
  }

  std::filesystem::path path = fresh_folder("virtual-scene-file") / "scene.json";
  std::vector<std::string> reports;
};

TEST_F(VirtualSceneFile, IsReadAgainOnlyWhenItChanges) {
  write(R"({"seed": 2})", 1);
  SceneFile scene = follow();
  EXPECT_EQ(scene.scene().seed, 2u);
  // The file's time has not moved, so refresh reads nothing and returns false.
  EXPECT_FALSE(scene.refresh());
  write(R"({"seed": 3})", 2);
  EXPECT_TRUE(scene.refresh());
  EXPECT_EQ(scene.scene().seed, 3u);
  EXPECT_TRUE(reports.empty());
}

TEST_F(VirtualSceneFile, KeepsTheLastGoodSceneAndSaysWhyOnce) {
  write(R"({"seed": 2})", 1);
  SceneFile scene = follow();
  // The missing closing brace makes this invalid JSON.
  write(R"({"seed": 3)", 2);
  EXPECT_FALSE(scene.refresh());
  // The same broken text under a new time is the same problem, so no second report is expected.
  write(R"({"seed": 3)", 3);
  EXPECT_FALSE(scene.refresh());
  EXPECT_EQ(scene.scene().seed, 2u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "scene file " + path.string() +
                            " is not used: it is not valid JSON; keeping the last good scene");

  // A missing file is a different problem from broken JSON, so it is reported once more, with the
  // cause in brackets, and the seed-2 scene is still kept.
  std::filesystem::remove(path);
  EXPECT_FALSE(scene.refresh());
  EXPECT_FALSE(scene.refresh());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].starts_with("scene file " + path.string() + " cannot be found ("));
  EXPECT_EQ(scene.scene().seed, 2u);

  // Once a valid file reappears, refresh returns true again and the new scene replaces the kept
  // one.
  write(R"({"seed": 4})", 4);
  EXPECT_TRUE(scene.refresh());
  EXPECT_EQ(scene.scene().seed, 4u);
}

TEST_F(VirtualSceneFile, StartsFromTheDefaultsWhenTheFirstReadFails) {
  // busyMs -1 fails validation on the very first read. No good scene exists yet, so the defaults
  // are used, busy_ms 300 among them, and the reason is reported.
  write(R"({"body": {"busyMs": -1}})", 1);
  SceneFile scene = follow();
  EXPECT_EQ(scene.scene().busy_ms, 300);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("body.busyMs must be a whole number from 0 to 60000"),
            std::string::npos);
}

TEST(VirtualSceneFileless, UsesTheDefaultSceneWithoutAFile) {
  // Without a path there is nothing to read or report. The callback fails the test if it is ever
  // called.
  SceneFile scene(std::nullopt, [](std::string_view) { FAIL() << "nothing to report"; });
  EXPECT_FALSE(scene.refresh());
  EXPECT_EQ(scene.scene().product_name, "Canon EOS Simulated");
}

}  // namespace
}  // namespace kestrane::camera::testing
