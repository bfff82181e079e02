/*
 * Tests how SDK error codes become user-facing messages, and that the shared lost flag is set only
 * by the codes that mean the camera is gone.
 */
#include "camera/sdk_messages.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"

namespace kestrane::camera::testing {
namespace {

struct MessageCase {
  SdkError code;
  std::string text;
  bool lost;
};

class SdkErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SdkErrorMessage, GivesTheTextAndMarksOnlyDisconnectsLost) {
  // The flag starts clear, so each case shows whether its code sets it.
  std::atomic<bool> lost{false};
  EXPECT_EQ(sdk_error_message(lost, GetParam().code, "Setting the ISO"), GetParam().text);
  EXPECT_EQ(lost.load(), GetParam().lost);
}

const std::string disconnected = "The camera was disconnected. Reconnect the USB cable.";

// Busy codes append busy_tail to the step name. Disconnect, not-found and lost-communication codes
// set the flag. A code without its own text falls back to the step name plus the code as eight
// uppercase hex digits, as 0x8D0C shows next to the known 0x8D0B.
INSTANTIATE_TEST_SUITE_P(
    EveryRole, SdkErrorMessage,
    ::testing::Values(
        MessageCase{0x07, "This camera does not support that operation.", false},
        MessageCase{0x61, disconnected, true}, MessageCase{0x82, disconnected, true},
        MessageCase{0x2003, disconnected, true},
        MessageCase{0x80, "No camera found. Check it is connected by USB and switched on.", true},
        MessageCase{0xC1, "Lost communication with the camera. Reconnect and try again.", true},
        MessageCase{0x81, std::string("Setting the ISO") + busy_tail, false},
        MessageCase{0x2019, std::string("Setting the ISO") + busy_tail, false},
        MessageCase{0x201E,
                    "The camera is in use by another program. Close EOS Utility (including its "
                    "tray icon) and try again \u2014 only one application can hold a camera "
                    "session.",
                    false},
        MessageCase{0x8D01,
                    "The camera could not focus. Switch the lens to manual focus, or aim at "
                    "something with more contrast.",
                    false},
        MessageCase{0x8D0A, "The flash is still charging. Wait a moment and try again.", false},
        MessageCase{0x8D0B, "No lens attached.", false},
        MessageCase{0xA102, "The camera is busy. Try again in a moment.", false},
        MessageCase{0x2, "Setting the ISO failed (SDK error 0x00000002).", false},
        MessageCase{0xDEADBEEF, "Setting the ISO failed (SDK error 0xDEADBEEF).", false},
        MessageCase{0x8D0C, "Setting the ISO failed (SDK error 0x00008D0C).", false}));

// A code that does not mean a disconnect leaves an already set flag true.
TEST(SdkErrorMessageLost, StaysSetForLaterCodes) {
  std::atomic<bool> lost{true};
  sdk_error_message(lost, 0x2, "Listing cameras");
  EXPECT_TRUE(lost);
}

}  // namespace
}  // namespace kestrane::camera::testing
