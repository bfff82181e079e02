/*
 * Table tests for the pure functions that turn raw exposure codes into display text. Each case
 * pairs a code with its expected label, and expect_labels runs any code-to-string function over a
 * list of cases, tagging each failure with the code in hex. The tables pin the edges as well as
 * the common values: out-of-range codes, codes shown as a dash, and where each scale clamps.
 */
#include "camera/exposure_labels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrane::camera {
namespace {

struct LabelCase {
  std::uint32_t code;
  std::string label;
};

// EXPECT_EQ does not stop the loop, so every case is checked and reported even after one fails.
void expect_labels(std::string (*label)(std::uint32_t), const std::vector<LabelCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(label(c.code), c.label) << "code 0x" << std::hex << c.code;
}

// Labels that mean no value to show are an em dash, held here as UTF-8 so the comparisons match
// byte for byte.
const std::string dash = "\u2014";

TEST(ExposureLabels, Iso) {
  // Code 0 reads as Auto. Codes past either end clamp instead of failing: 0x30 and 0x01 both give
  // ISO 25, and 0xA0 and 0xFFFFFFFF both give ISO 102400.
  expect_labels(iso_label, {{0, "Auto"},
                            {0x48, "ISO 100"},
                            {0x4B, "ISO 125"},
                            {0x4D, "ISO 160"},
                            {0x50, "ISO 200"},
                            {0x68, "ISO 1600"},
                            {0x70, "ISO 3200"},
                            {0x78, "ISO 6400"},
                            {0x98, "ISO 102400"},
                            {0x30, "ISO 25"},
                            {0x01, "ISO 25"},
                            {0xA0, "ISO 102400"},
                            {0xFFFFFFFF, "ISO 102400"}});
}

// Each code sits exactly between two labelled ones, for example 76 between 0x4B (75, ISO 125) and
// 0x4D (77, ISO 160). The test therefore accepts either neighbour and does not fix a rounding
// direction.
TEST(ExposureLabels, IsoCodesMidwayTakeEitherNeighbour) {
  const std::vector<std::pair<std::uint32_t, std::vector<std::string>>> midway{
      {76, {"ISO 125", "ISO 160"}}, {84, {"ISO 250", "ISO 320"}}, {92, {"ISO 500", "ISO 640"}}};
  for (const auto& [code, either] : midway) {
    EXPECT_TRUE(std::ranges::find(either, iso_label(code)) != either.end()) << iso_label(code);
  }
}

TEST(ExposureLabels, Aperture) {
  // Both 0 and 0xFFFFFFFF show a dash. In between, the scale clamps: 0x01 and 0x08 both give f/1,
  // and 0x55 through 0x70 all give f/29.
  expect_labels(aperture_label, {{0, dash},
                                 {0xFFFFFFFF, dash},
                                 {0x01, "f/1"},
                                 {0x08, "f/1"},
                                 {0x0D, "f/1.2"},
                                 {0x10, "f/1.4"},
                                 {0x1B, "f/2.2"},
                                 {0x1C, "f/2.5"},
                                 {0x20, "f/2.8"},
                                 {0x28, "f/4"},
                                 {0x2B, "f/4.5"},
                                 {0x2D, "f/5"},
                                 {0x30, "f/5.6"},
                                 {0x38, "f/8"},
                                 {0x48, "f/16"},
                                 {0x50, "f/22"},
                                 {0x55, "f/29"},
                                 {0x58, "f/29"},
                                 {0x70, "f/29"}});
}

TEST(ExposureLabels, Shutter) {
  // Unlike ISO and aperture, the shutter table has holes. Codes such as 0x0F, 0x11, 0x12, 0x16 and
  // 0x17 give a dash while 0x0C is Bulb, 0x14 and 0x15 share 20", and codes past 0xA0 give a dash
  // instead of clamping.
  expect_labels(
      shutter_label,
      {{0, dash},       {0xFFFFFFFF, dash}, {0x0C, "Bulb"},   {0x0F, dash},     {0x10, "30\""},
       {0x11, dash},    {0x12, dash},       {0x13, "25\""},   {0x14, "20\""},   {0x15, "20\""},
       {0x16, dash},    {0x17, dash},       {0x2B, "3.2\""},  {0x45, "0.3\""},  {0x48, "1/4"},
       {0x70, "1/125"}, {0x75, "1/200"},    {0x9D, "1/6400"}, {0xA0, "1/8000"}, {0xA3, dash},
       {0xA8, dash}});
}

TEST(ExposureLabels, Compensation) {
  // Only the low byte counts, and it reads as a signed value in eighths. So 0x1FB matches 0xFB
  // (-5, -2/3), 0x100 matches 0x00, and 0x80 (-128) gives -16. A single eighth either way (0x01,
  // 0xFF) rounds to 0.
  expect_labels(compensation_label, {{0x00, "0"},
                                     {0x01, "0"},
                                     {0x03, "+1/3"},
                                     {0x04, "+1/2"},
                                     {0x05, "+2/3"},
                                     {0x08, "+1"},
                                     {0x0D, "+1 2/3"},
                                     {0x0C, "+1 1/2"},
                                     {0x11, "+2"},
                                     {0x18, "+3"},
                                     {0xF8, "-1"},
                                     {0xFB, "-2/3"},
                                     {0xF3, "-1 2/3"},
                                     {0xFF, "0"},
                                     {0xE8, "-3"},
                                     {0x80, "-16"},
                                     {0x100, "0"},
                                     {0x1FB, "-2/3"}});
}

TEST(ExposureLabels, ShootingMode) {
  // Codes 0 to 4 have names. Any other code, up to 0xFFFFFFFF, falls back to Mode followed by the
  // number in decimal.
  expect_labels(ae_mode_name, {{0, "Program"},
                               {1, "Tv"},
                               {2, "Av"},
                               {3, "Manual"},
                               {4, "Bulb"},
                               {5, "Mode 5"},
                               {22, "Mode 22"},
                               {0xFFFFFFFF, "Mode 4294967295"}});
}

}  // namespace
}  // namespace kestrane::camera
