/*
 * Drives get_exposure_options and set_exposure through a connected session on a scripted fake
 * body. It checks the JSON shape of the option lists and, for each write, the order of checks:
 * session, setting name, offered choices, then the SDK write with its retries and its wait for the
 * body to show the value. It also covers the live view case, where a saved ISO is reported and
 * changed in place of the body's and is written to a recovery file in the documents folder.
 * Elapsed time is measured on the fake clock, so the two- and four-second waits cost no real time.
 */
#include "camera/exposure.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "camera/session_requests.hpp"
#include "harness.hpp"
#include "support/temp_folder.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;

const std::string no_longer_offered =
    "The camera no longer offers that value \u2014 its mode or lens may have changed. Reconnect "
    "and try again.";

// Mode 3 reads as Manual. Every current value is among its choices. Compensation 0x08 and ISO 0x60
// are absent from the choices, which the not-offered tests rely on.
FakeBody exposure_body() {
  FakeBody body = named_body("Canon EOS R6");
  body.values = {{property::ae_mode, 3},
                 {property::iso, 0x48},
                 {property::aperture, 0x30},
                 {property::shutter, 0x70},
                 {property::exposure_compensation, 0xFB}};
  body.choices = {{property::iso, {0x00, 0x48, 0x50, 0x58}},
                  {property::aperture, {0x28, 0x30, 0x38}},
                  {property::shutter, {0x68, 0x70}},
                  {property::exposure_compensation, {0xF8, 0xFB, 0x00, 0x05}}};
  return body;
}

// A session on a body offering a few values of each setting.
struct ExposureHarness : ThreadHarness {
  // Points the documents folder at a temporary one so the recovery file lands there, then connects
  // before any test body runs.
  explicit ExposureHarness(FakeBody body = exposure_body()) : ThreadHarness(std::move(body)) {
    folders.documents = documents.path;
    EXPECT_TRUE(connect_camera(thread));
  }

  int writes() const { return sdk->count("EdsSetPropertyData") - 1; }  // Connect wrote one
  // Reads the whole file as text; a missing file yields an empty string.
  std::string recovery_file() const {
    std::ifstream file(documents.path / "Kestrane" / ".live-view-iso");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  kestrane::testing::TempFolder documents;
};

// JSON values are decimal, so 0x48 appears as 72 and 0xFB as 251. Each list keeps the body's order
// of choices.
TEST(ExposureOptions, ListsWhatTheBodyOffersWithLabels) {
  ExposureHarness h;
  const auto options = get_exposure_options(h.thread);
  ASSERT_TRUE(options);
  EXPECT_EQ(to_json(*options).dump(),
            R"({"iso":[{"value":0,"label":"Auto"},{"value":72,"label":"ISO 100"},)"
            R"({"value":80,"label":"ISO 200"},{"value":88,"label":"ISO 400"}],"isoCurrent":72,)"
            R"("aperture":[{"value":40,"label":"f/4"},{"value":48,"label":"f/5.6"},)"
            R"({"value":56,"label":"f/8"}],"apertureCurrent":48,)"
            R"("shutter":[{"value":104,"label":"1/60"},{"value":112,"label":"1/125"}],)"
            R"("shutterCurrent":112,"compensation":[{"value":248,"label":"-1"},)"
            R"({"value":251,"label":"-2/3"},{"value":0,"label":"0"},{"value":5,"label":"+2/3"}],)"
            R"("compensationCurrent":251,"shootingMode":"Manual"})");
}

// A body with no values or choices still answers. Missing lists are empty, missing current values
// are 0, and an unreadable mode reads as Program.
TEST(ExposureOptions, ABodyThatAnswersNothingGivesEmptyListsAndZeros) {
  ExposureHarness h(named_body("Canon EOS R6"));
  const auto options = get_exposure_options(h.thread);
  ASSERT_TRUE(options);
  EXPECT_EQ(to_json(*options).dump(),
            R"({"iso":[],"isoCurrent":0,"aperture":[],"apertureCurrent":0,"shutter":[],)"
            R"("shutterCurrent":0,"compensation":[],"compensationCurrent":0,)"
            R"("shootingMode":"Program"})");
}

// The 500 identical ISO choices show that duplicates are not merged and that the list stops at 128
// entries.
TEST(ExposureOptions, KeepsTheBodysOrderAndDuplicatesAndStopsAt128) {
  FakeBody body = exposure_body();
  body.choices[property::shutter] = {0x70, 0x68, 0x70};
  body.choices[property::iso] = std::vector<std::int32_t>(500, 0x48);
  body.choices[property::aperture] = {};
  ExposureHarness h(body);
  const auto options = get_exposure_options(h.thread);
  ASSERT_TRUE(options);
  ASSERT_EQ(options->shutter.size(), 3u);
  EXPECT_EQ(options->shutter[0].value, 0x70u);
  EXPECT_EQ(options->shutter[2].value, 0x70u);
  EXPECT_EQ(options->iso.size(), 128u);
  EXPECT_TRUE(options->aperture.empty());
}

// The session check comes first: even an unknown setting name gets the no-camera error, and no SDK
// call is made at all.
TEST(Exposure, WithoutASessionBothAnswerNoCamera) {
  ThreadHarness h;
  EXPECT_EQ(get_exposure_options(h.thread).error(), "No camera connected.");
  EXPECT_EQ(set_exposure(h.thread, "no such setting", 1).error(), "No camera connected.");
  EXPECT_TRUE(h.sdk->calls().empty());
}

TEST(SetExposure, WritesAnOfferedValueAndAnswersFreshOptions) {
  ExposureHarness h;
  const auto options = set_exposure(h.thread, "aperture", 0x38);
  ASSERT_TRUE(options);
  EXPECT_EQ(h.sdk->value(0, property::aperture), 0x38u);
  EXPECT_EQ(options->aperture_current, 0x38u);
  EXPECT_EQ(h.writes(), 1);
}

// The fake hides the write for three reads, so set_exposure has to read again until the fourth
// read shows 0x58, still with a single write.
TEST(SetExposure, AnswersOnceTheBodyShowsTheWrite) {
  ExposureHarness h;
  h.sdk->delay_writes(property::iso, 3);
  const auto options = set_exposure(h.thread, "iso", 0x58);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->iso_current, 0x58u);
  EXPECT_EQ(h.writes(), 1);
}

// With no read count the write never shows. The answer comes after two to three seconds of fake
// time and carries the old 0x70.
TEST(SetExposure, ABodyThatNeverShowsTheWriteIsAnsweredWithWhatItShowsAfterTwoSeconds) {
  ExposureHarness h;
  h.sdk->delay_writes(property::shutter, std::nullopt);
  const TimePoint start = h.clock.now();
  const auto options = set_exposure(h.thread, "shutter", 0x68);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->shutter_current, 0x70u);
  EXPECT_GE(h.clock.now() - start, 2s);
  EXPECT_LT(h.clock.now() - start, 3s);
  EXPECT_EQ(h.writes(), 1);
}

// Setting names must match exactly. Other case, trailing spaces and the empty name are all refused
// and echoed in the error as given.
TEST(SetExposure, RefusesAnUnknownSettingAsSent) {
  ExposureHarness h;
  for (const std::string setting : {"ISO", "", "Aperture", "iso "}) {
    EXPECT_EQ(set_exposure(h.thread, setting, 0x48).error(),
              "Unknown exposure setting '" + setting + "'.");
  }
  EXPECT_EQ(h.writes(), 0);
}

struct NotAcceptingCase {
  const char* name;
  std::optional<std::uint32_t> ae_mode;  // absent: the read fails
  bool description_fails;
  std::string mode_text;
};

class NotAccepting : public ::testing::TestWithParam<NotAcceptingCase> {};

// A shutter choice list that fails to read and one that is empty both mean the body will not take
// the setting. The error names whatever mode is read at that moment: Mode N for an unnamed code,
// and Program when the read fails.
TEST_P(NotAccepting, NamesTheShootingModeReadAtThatMoment) {
  const auto& c = GetParam();
  FakeBody body = exposure_body();
  if (c.description_fails) {
    body.choices.erase(property::shutter);
  } else {
    body.choices[property::shutter] = {};
  }
  if (c.ae_mode) {
    body.values[property::ae_mode] = *c.ae_mode;
  } else {
    body.values.erase(property::ae_mode);
  }
  ExposureHarness h(body);

  EXPECT_EQ(set_exposure(h.thread, "shutter", 0x70).error(),
            "The camera is not accepting that setting in " + c.mode_text +
                " mode. Switch the mode dial to M or Av and try again.");
  EXPECT_EQ(h.writes(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, NotAccepting,
                         ::testing::Values(NotAcceptingCase{"Manual", 3, true, "Manual"},
                                           NotAcceptingCase{"BulbEmptyList", 4, false, "Bulb"},
                                           NotAcceptingCase{"Unnamed", 22, true, "Mode 22"},
                                           NotAcceptingCase{"Unreadable", std::nullopt, true,
                                                            "Program"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 0x08 is not among the compensation choices, so nothing is written and the body keeps 0xFB.
TEST(SetExposure, AValueNoLongerOfferedWritesNothing) {
  ExposureHarness h;
  EXPECT_EQ(set_exposure(h.thread, "compensation", 0x08).error(), no_longer_offered);
  EXPECT_EQ(h.writes(), 0);
  EXPECT_EQ(h.sdk->value(0, property::exposure_compensation), 0xFBu);
}

// Every shutter write returns 0x81. The test expects set_exposure to keep trying for at least four
// seconds of fake time before answering with the busy wording.
TEST(SetExposure, ABusyBodyGetsFourSecondsThenTheBusyForm) {
  ExposureHarness h;
  h.sdk->script("EdsSetPropertyData", {}, 0x81, property::shutter);
  const TimePoint start = h.clock.now();
  EXPECT_EQ(set_exposure(h.thread, "shutter", 0x68).error(),
            std::string("Setting the shutter speed") + busy_tail);
  EXPECT_GE(h.clock.now() - start, 4s);
}

// The first script fails one compensation write with code 2, which gives the generic text with the
// code as eight hex digits. Code 0x61 instead gives the disconnect text and marks the camera as
// lost.
TEST(SetExposure, AFailedWriteGivesTheSettingsOperationText) {
  ExposureHarness h;
  h.sdk->script("EdsSetPropertyData", {0x2}, {}, property::exposure_compensation);
  EXPECT_EQ(set_exposure(h.thread, "compensation", 0x05).error(),
            "Setting the exposure compensation failed (SDK error 0x00000002).");
  h.sdk->script("EdsSetPropertyData", {0x61}, {}, property::iso);
  EXPECT_EQ(set_exposure(h.thread, "iso", 0x50).error(),
            "The camera was disconnected. Reconnect the USB cable.");
  EXPECT_TRUE(h.stores.camera_lost);
}

// A saved ISO stands for the operator's choice while live view has raised the body's ISO. The
// scripted ISO failure proves that no ISO write happens: the new value goes only to saved_iso and
// to the recovery file, as the body name and the code in decimal (0x58 is 88). The offered-choice
// check still applies, and other settings are written as usual while the answer keeps showing the
// saved ISO.
TEST(SetExposure, WhileLiveViewRaisedTheIsoOnlyTheOperatorsIsoChanges) {
  ExposureHarness h;
  h.thread.session->saved_iso = 0x48;
  h.sdk->script("EdsSetPropertyData", {}, 0x2, property::iso);  // any ISO write would fail

  EXPECT_EQ(get_exposure_options(h.thread)->iso_current, 0x48u);
  const auto options = set_exposure(h.thread, "iso", 0x58);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->iso_current, 0x58u);
  EXPECT_EQ(h.thread.session->saved_iso, 0x58u);
  EXPECT_EQ(h.recovery_file(), "Canon EOS R6\n88\n");
  EXPECT_EQ(h.writes(), 0);

  EXPECT_EQ(set_exposure(h.thread, "iso", 0x60).error(), no_longer_offered);
  EXPECT_EQ(h.thread.session->saved_iso, 0x58u);

  const auto aperture = set_exposure(h.thread, "aperture", 0x28);
  ASSERT_TRUE(aperture);
  EXPECT_EQ(h.sdk->value(0, property::aperture), 0x28u);
  EXPECT_EQ(aperture->iso_current, 0x58u);
}

}  // namespace
}  // namespace kestrane::camera::testing
