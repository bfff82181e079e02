/*
 * Tests the white-balance requests that run on the camera thread against a scripted fake body: the
 * table of mode names and preset codes, applying a Kelvin value with a shift, applying a shift
 * alone, choosing a preset, and reading the mode or full state. WbHarness connects first and
 * remembers how many SDK calls that took, so a test sees only the calls its request made. The
 * parameterised cases script failing or delayed writes on FakeSdk. They check the reply text, what
 * mode and Kelvin the body is left showing, and that exactly one ref is still live afterwards.
 */
#include "camera/white_balance.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "camera/session_requests.hpp"
#include "camera/white_balance_modes.hpp"
#include "harness.hpp"

namespace kestrane::camera::testing {
namespace {

using namespace std::chrono_literals;

// Both unplugged cases, 0x2003 on the mode write and 0x61 on the Kelvin write, must produce this
// same text.
const std::string disconnected = "The camera was disconnected. Reconnect the USB cable.";

// Daylight mode 1 at 5200 K is the "untouched" state that many cases expect the body to keep or
// return to.
FakeBody daylight_body() {
  FakeBody body = named_body("Canon EOS R6");
  body.values = {{property::white_balance, 1}, {property::color_temperature, 5200}};
  return body;
}

struct WbHarness : ThreadHarness {
  // Connecting here and recording the call count lets calls() leave out everything Connect did.
  explicit WbHarness(FakeBody body = daylight_body()) : ThreadHarness(std::move(body)) {
    EXPECT_TRUE(connect_camera(thread));
    start = sdk->calls().size();
  }
  // What the request did, the event pumps and Connect left out.
  std::vector<std::string> calls() const {
    // EdsGetEvent calls are skipped, since their number depends on how often the thread pumped
    // rather than on the request. Each entry is the call name plus the property as four hex
    // digits, so 0x106 becomes "0106".
    std::vector<std::string> names;
    const auto all = sdk->calls();
    for (std::size_t at = start; at < all.size(); ++at) {
      if (all[at].name != "EdsGetEvent")
        names.push_back(all[at].name + " " + hex(all[at].property));
    }
    return names;
  }
  static std::string hex(PropertyId id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", id);
    return text;
  }
  std::size_t start = 0;
};

TEST(WbModeNames, NameEveryCodeAndThePresetsKelvin) {
  struct Row {
    std::int32_t code;
    std::string name;
    std::optional<std::uint32_t> kelvin;
  };
  // Only presets carry a nominal Kelvin. Codes without a name come back as "mode N", and -1 shows
  // that the code is printed as a signed number.
  for (const Row& row : std::vector<Row>{{0, "Auto", {}},
                                         {1, "Daylight", 5200},
                                         {2, "Cloudy", 6000},
                                         {3, "Tungsten", 3200},
                                         {4, "Fluorescent", 4000},
                                         {5, "Flash", 6000},
                                         {6, "Custom", {}},
                                         {7, "mode 7", {}},
                                         {8, "Shade", 7000},
                                         {9, "Colour temperature", {}},
                                         {12, "mode 12", {}},
                                         {24, "mode 24", {}},
                                         {-1, "mode -1", {}}}) {
    EXPECT_EQ(wb_mode_name(row.code), row.name);
    EXPECT_EQ(wb_nominal_kelvin(row.code), row.kelvin) << row.code;
  }
}

TEST(WbModeNames, PresetsAreMatchedExactly) {
  EXPECT_EQ(wb_preset_code("daylight"), 1u);
  EXPECT_EQ(wb_preset_code("shade"), 8u);
  EXPECT_EQ(wb_preset_code("auto"), 0u);
  // Matching is exact and lowercase only: capitalised names, a leading space, the empty string,
  // and names of modes that are not presets all give no code.
  for (const auto preset : {"Daylight", "custom", "colour temperature", "", " flash", "Auto"}) {
    EXPECT_FALSE(wb_preset_code(preset)) << preset;
  }
}

// Even the request with an unknown preset name answers "No camera connected.", so the session is
// checked before anything else, and no SDK call is made at all.
TEST(WhiteBalance, EveryRequestAnswersNoCameraWithoutASession) {
  ThreadHarness h;
  const std::string none = "No camera connected.";
  EXPECT_EQ(apply_white_balance(h.thread, 5600, 0, 0).error(), none);
  EXPECT_EQ(apply_wb_shift(h.thread, 0, 0).error(), none);
  EXPECT_EQ(set_wb_preset(h.thread, "no such preset").error(), none);
  EXPECT_EQ(white_balance_mode(h.thread).error(), none);
  EXPECT_EQ(white_balance_state(h.thread).error(), none);
  EXPECT_TRUE(h.sdk->calls().empty());
}

TEST(ApplyWhiteBalance, SwitchesToColourTemperatureThenKelvinThenShift) {
  FakeBody body = daylight_body();
  // The list holds 24 but not 9, yet the request goes ahead and writes code 9. Contrast
  // NoKelvinModeListed below, where {0, 1, 2, 8} is refused.
  body.choices[property::white_balance] = {0, 1, 2, 24};
  WbHarness h(body);

  ASSERT_TRUE(apply_white_balance(h.thread, 5600, -1, 2));

  // The mode is read, written and read back; then Kelvin (0107) and shift (0108) are each written
  // and read back, in that order.
  EXPECT_EQ(h.calls(),
            (std::vector<std::string>{"EdsGetPropertyDesc 0106", "EdsGetPropertyData 0106",
                                      "EdsSetPropertyData 0106", "EdsGetPropertyData 0106",
                                      "EdsSetPropertyData 0107", "EdsGetPropertyData 0107",
                                      "EdsSetPropertyData 0108", "EdsGetPropertyData 0108"}));
  EXPECT_EQ(h.sdk->value(0, property::white_balance), 9u) << "24 is listed; 9 is written";
  EXPECT_EQ(h.sdk->value(0, property::color_temperature), 5600u);
  // The arguments go G/M first, then A/B, while WbShift holds A/B first: G/M -1 and A/B 2 are
  // stored as {2, -1}.
  EXPECT_EQ(h.sdk->wb_shift(0), (WbShift{2, -1}));
}

// The reply waits for the body to show the shift, so the state read after it is
// current; a shift the body never shows is still no failure.
TEST(ApplyWhiteBalance, AnswersOnceTheBodyShowsTheShiftAndNeverFailsOnIt) {
  // A shift shown after three pumps and a shift never shown both give success within 2.1 s of fake
  // time. Unlike apply_wb_shift, this request does not fail when the shift stays at {0, 0}.
  for (const auto& [lag, shows] : {std::pair{std::optional<int>(3), WbShift{2, -1}},
                                   std::pair{std::optional<int>(), WbShift{0, 0}}}) {
    WbHarness h;
    h.sdk->delay_writes(property::wb_shift, lag);
    const TimePoint start = h.clock.now();
    ASSERT_TRUE(apply_white_balance(h.thread, 5600, -1, 2));
    EXPECT_EQ(h.sdk->wb_shift(0), shows);
    EXPECT_LE(h.clock.now() - start, 2100ms);
  }
}

// The two hooks are optional. mode_after and kelvin_after are what the body must show once the
// request has replied, whether it succeeded or failed.
struct ApplyCase {
  const char* name;
  std::function<void(FakeBody&)> body;
  std::function<void(FakeSdk&)> sdk;
  std::string error;  // empty: succeeds
  std::uint32_t mode_after;
  std::uint32_t kelvin_after;
};

class ApplyWhiteBalanceCase : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyWhiteBalanceCase, RepliesAndLeavesTheBody) {
  // Every case asks for 2500 K with no shift, starting from the Daylight/5200 K body.
  const ApplyCase& c = GetParam();
  FakeBody body = daylight_body();
  if (c.body) c.body(body);
  WbHarness h(body);
  if (c.sdk) c.sdk(*h.sdk);

  const auto reply = apply_white_balance(h.thread, 2500, 0, 0);

  if (c.error.empty()) {
    EXPECT_TRUE(reply) << reply.error();
  } else {
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), c.error);
  }
  EXPECT_EQ(h.sdk->value(0, property::white_balance), c.mode_after);
  EXPECT_EQ(h.sdk->value(0, property::color_temperature), c.kelvin_after);
  // Exactly one ref is still live after the request, on every success and failure path.
  EXPECT_EQ(h.sdk->live_refs(), 1);
}

const std::string stayed_on_daylight =
    "[no-kelvin] The camera stayed on Daylight instead of colour-temperature white balance. Take "
    "it out of any automatic scene mode and try again.";

// An empty mode list is not read as "no Kelvin": the write is tried and succeeds. A mode shown
// after five pumps also succeeds. A mode never shown, or a mode write refused with 0x7, ends with
// the stayed-on-Daylight text and the body left on mode 1. A failed shift write leaves mode 9 and
// 2500 K in place and quotes the code in hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyWhiteBalanceCase,
    ::testing::Values(
        ApplyCase{"NoKelvinModeListed",
                  [](FakeBody& b) {
                    b.choices[property::white_balance] = {0, 1, 2, 8};
                  },
                  {},
                  "[no-kelvin] This camera has no colour-temperature (Kelvin) white balance.",
                  1,
                  5200},
        ApplyCase{"KelvinModeBeyondThe128Read",
                  [](FakeBody& b) {
                    // 128 Daylight entries push code 9 to index 128, past the entries the request
                    // reads, so 9 is never seen.
                    std::vector<std::int32_t> modes(128, 1);
                    modes.push_back(9);
                    b.choices[property::white_balance] = modes;
                  },
                  {},
                  "[no-kelvin] This camera has no colour-temperature (Kelvin) white balance.",
                  1,
                  5200},
        ApplyCase{"EmptyModeListIsTriedAnyway",
                  [](FakeBody& b) { b.choices[property::white_balance] = {}; },
                  {},
                  "",
                  9,
                  2500},
        ApplyCase{"ModeNeverShown",
                  {},
                  [](FakeSdk& s) { s.delay_writes(property::white_balance, {}); },
                  stayed_on_daylight,
                  1,
                  5200},
        ApplyCase{"ModeShownLate",
                  {},
                  [](FakeSdk& s) { s.delay_writes(property::white_balance, 5); },
                  "",
                  9,
                  2500},
        ApplyCase{
            "ModeWriteRefused",
            {},
            [](FakeSdk& s) { s.script("EdsSetPropertyData", {0x7}, {}, property::white_balance); },
            stayed_on_daylight,
            1,
            5200},
        ApplyCase{
            "ModeWriteBusy",
            {},
            [](FakeSdk& s) { s.script("EdsSetPropertyData", {}, 0x2019, property::white_balance); },
            std::string("Switching the camera to colour-temperature white balance") + busy_tail,
            1,
            5200},
        ApplyCase{"ModeWriteUnplugged",
                  {},
                  [](FakeSdk& s) {
                    // The mode write fails before anything changes, so the body stays on 1 and
                    // 5200 K.
                    s.script("EdsSetPropertyData", {0x2003}, {}, property::white_balance);
                  },
                  disconnected,
                  1,
                  5200},
        ApplyCase{"KelvinClamped",
                  {},
                  [](FakeSdk& s) { s.delay_writes(property::color_temperature, {}); },
                  "The camera did not take 2500K \u2014 it is showing 5200K. Check the value is "
                  "within the range this body allows.",
                  9,
                  5200},
        ApplyCase{"KelvinReadFails",
                  {},
                  [](FakeSdk& s) {
                    // A failed Kelvin readback counts as 0 K, so the error quotes 0K even though
                    // the body holds 2500.
                    s.script("EdsGetPropertyData", {}, 0x2, property::color_temperature);
                  },
                  "The camera did not take 2500K \u2014 it is showing 0K. Check the value is "
                  "within the range this body allows.",
                  9,
                  2500},
        ApplyCase{"KelvinBusyPutsTheModeBack",
                  {},
                  [](FakeSdk& s) {
                    // After 0x81 on the Kelvin write, the mode is written back to Daylight and the
                    // reply is the no-Kelvin text. The same code on a shift write gives the busy
                    // text instead.
                    s.script("EdsSetPropertyData", {}, 0x81, property::color_temperature);
                  },
                  "[no-kelvin] The camera would not take a colour temperature \u2014 it has no "
                  "Kelvin white balance.",
                  1,
                  5200},
        ApplyCase{"KelvinUnplugged",
                  {},
                  [](FakeSdk& s) {
                    // An unplug on the Kelvin write does not put the mode back: the body stays on
                    // 9 with its old 5200 K.
                    s.script("EdsSetPropertyData", {0x61}, {}, property::color_temperature);
                  },
                  disconnected,
                  9,
                  5200},
        ApplyCase{"ShiftFails",
                  {},
                  [](FakeSdk& s) { s.script("EdsSetPropertyData", {0x2}, {}, property::wb_shift); },
                  "Setting the white balance shift failed (SDK error 0x00000002).",
                  9,
                  2500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyWbShift, WaitsUntilTheBodyShowsTheShift) {
  WbHarness h;
  // The shift is shown only after three pumps, and the request waits for it rather than failing.
  h.sdk->delay_writes(property::wb_shift, 3);
  ASSERT_TRUE(apply_wb_shift(h.thread, -3, 4));
  EXPECT_EQ(h.sdk->wb_shift(0), (WbShift{4, -3}));
  EXPECT_EQ(h.sdk->value(0, property::white_balance), 1u) << "the mode is not touched";
  EXPECT_EQ(h.sdk->count("EdsSetPropertyData"), 2);
}

// The shift is never shown, so the request gives up only after at least 2 s and no more than 2.1 s
// of fake time.
TEST(ApplyWbShift, ALockedShiftNamesBothPairsAfterTwoSeconds) {
  FakeBody body = daylight_body();
  body.wb_shift = {1, -2};
  WbHarness h(body);
  h.sdk->delay_writes(property::wb_shift, {});
  const TimePoint start = h.clock.now();

  // Arguments (5, -7) are G/M 5 and A/B -7. The body's {1, -2} is quoted as A/B 1, G/M -2.
  EXPECT_EQ(apply_wb_shift(h.thread, 5, -7).error(),
            "The camera did not take WB Shift A/B -7, G/M 5 \u2014 it is showing A/B 1, G/M -2. "
            "Check the shift is not locked on the camera.");
  EXPECT_GE(h.clock.now() - start, 2s);
  EXPECT_LE(h.clock.now() - start, 2100ms);
}

TEST(ApplyWbShift, AFailedWriteOrReadGivesItsText) {
  WbHarness h;
  h.sdk->script("EdsSetPropertyData", {}, 0x81, property::wb_shift);
  EXPECT_EQ(apply_wb_shift(h.thread, 1, 1).error(),
            std::string("Setting the white balance shift") + busy_tail);
  h.sdk->script("EdsSetPropertyData", {}, {}, property::wb_shift);
  // A failed shift read counts as {0, 0}, so a request for 0, 0 passes and a request for 0, 1
  // fails.
  h.sdk->script("EdsGetPropertyData", {}, 0x2, property::wb_shift);
  EXPECT_TRUE(apply_wb_shift(h.thread, 0, 0)) << "a failed read counts as no shift";
  EXPECT_FALSE(apply_wb_shift(h.thread, 0, 1));
}

TEST(SetWbPreset, ChoosesAPresetByItsExactName) {
  WbHarness h;
  // Unknown names are refused before any SDK call, and success replies with the mode's display
  // name.
  EXPECT_EQ(set_wb_preset(h.thread, "Daylight").error(),
            "Unknown white balance preset 'Daylight'.");
  EXPECT_EQ(set_wb_preset(h.thread, "custom").error(), "Unknown white balance preset 'custom'.");
  EXPECT_EQ(h.calls(), std::vector<std::string>{});
  EXPECT_EQ(set_wb_preset(h.thread, "shade"), "Shade");
  EXPECT_EQ(h.sdk->value(0, property::white_balance), 8u);
}

TEST(SetWbPreset, ABodyThatKeepsItsModeOrIsBusySaysSo) {
  WbHarness h;
  // The write is never shown, so the reply names the mode the body is still on.
  h.sdk->delay_writes(property::white_balance, {});
  EXPECT_EQ(set_wb_preset(h.thread, "tungsten").error(),
            "The camera did not accept that white balance \u2014 it is still on Daylight. Take it "
            "out of any automatic scene mode and try again.");
  h.sdk->script("EdsSetPropertyData", {}, 0x81, property::white_balance);
  EXPECT_EQ(set_wb_preset(h.thread, "tungsten").error(),
            std::string("Setting the camera's white balance") + busy_tail);
}

TEST(WhiteBalanceMode, NamesTheModeReadAndAutoWhenTheReadFails) {
  WbHarness h;
  EXPECT_EQ(white_balance_mode(h.thread), "Daylight");
  // A failed mode read is reported as Auto rather than as an error.
  h.sdk->script("EdsGetPropertyData", {0x2}, {}, property::white_balance);
  EXPECT_EQ(white_balance_mode(h.thread), "Auto");
}

struct StateCase {
  const char* name;
  std::uint32_t mode;
  WbShift shift;
  std::string json;
};

class WhiteBalanceStateCase : public ::testing::TestWithParam<StateCase> {};

TEST_P(WhiteBalanceStateCase, ReportsModeKelvinAndShift) {
  FakeBody body = daylight_body();
  // The body holds 5600 K in every case, but "kelvin" is filled only for mode 9. nominalKelvin
  // comes from the preset table, so it is null for 9, Custom and unknown codes.
  body.values[property::white_balance] = GetParam().mode;
  body.values[property::color_temperature] = 5600;
  body.wb_shift = GetParam().shift;
  WbHarness h(body);
  EXPECT_EQ(to_json(*white_balance_state(h.thread)).dump(), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WhiteBalanceStateCase,
    ::testing::Values(
        StateCase{"ColourTemperature",
                  9,
                  {2, -1},
                  R"({"mode":"Colour temperature","modeCode":9,"kelvin":5600,"nominalKelvin":null,)"
                  R"("shiftGm":-1,"shiftAb":2})"},
        StateCase{"Flash",
                  5,
                  {0, 0},
                  R"({"mode":"Flash","modeCode":5,"kelvin":null,"nominalKelvin":6000,"shiftGm":0,)"
                  R"("shiftAb":0})"},
        StateCase{"Custom",
                  6,
                  {0, 3},
                  R"({"mode":"Custom","modeCode":6,"kelvin":null,"nominalKelvin":null,"shiftGm":3,)"
                  R"("shiftAb":0})"},
        StateCase{"OtherKelvinMode",
                  24,
                  {0, 0},
                  R"({"mode":"mode 24","modeCode":24,"kelvin":null,"nominalKelvin":null,)"
                  R"("shiftGm":0,"shiftAb":0})"},
        StateCase{"Unknown",
                  0xFFFFFFFF,
                  {-9, 9},
                  R"({"mode":"mode -1","modeCode":-1,"kelvin":null,"nominalKelvin":null,)"
                  R"("shiftGm":9,"shiftAb":-9})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WhiteBalanceState, FailedReadsCountAsAutoAndNoShift) {
  FakeBody body = daylight_body();
  body.wb_shift = {4, 4};
  WbHarness h(body);
  // Scripting 0x2 with no property fails every read, so the stored {4, 4} shift reads as 0, 0 and
  // the mode reads as Auto.
  h.sdk->script("EdsGetPropertyData", {}, 0x2);
  EXPECT_EQ(to_json(*white_balance_state(h.thread)).dump(),
            R"({"mode":"Auto","modeCode":0,"kelvin":null,"nominalKelvin":null,"shiftGm":0,)"
            R"("shiftAb":0})");
}

}  // namespace
}  // namespace kestrane::camera::testing
