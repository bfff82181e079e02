/*
 * Classifies SDK result codes and turns them into text for the operator. Small fixed tables decide
 * which codes mean busy and which mark the body lost. sdk_error_message sets the shared
 * camera_lost flag for disconnect codes before it chooses any text. Busy codes get the operation's
 * name followed by advice, codes in the fixed table get their own sentence, and any other code
 * gets the operation's name with its code in eight hex digits.
 */
#include "camera/sdk_messages.hpp"

#include <algorithm>
#include <array>

namespace kestrane::camera {

namespace {

// The same two values as sdk_code::device_busy and sdk_code::object_notready.
constexpr std::array busy_codes{SdkError{0x81}, SdkError{0x2019}};
constexpr std::array disconnect_codes{SdkError{0x61}, SdkError{0x80}, SdkError{0x82},
                                      SdkError{0xC1}, SdkError{0x2003}};

constexpr std::string_view busy_text =
    "the camera is busy \u2014 it may still be saving the last photo, or a menu or image review "
    "is open on its screen. Close any menu on the camera, wait a moment and try again.";

struct FixedMessage {
  SdkError code;
  std::string_view text;
};

// Several codes share one sentence; codes are unique, so the order of entries does not matter.
constexpr std::array fixed_messages{
    FixedMessage{0x07, "This camera does not support that operation."},
    FixedMessage{0x61, "The camera was disconnected. Reconnect the USB cable."},
    FixedMessage{0x82, "The camera was disconnected. Reconnect the USB cable."},
    FixedMessage{0x2003, "The camera was disconnected. Reconnect the USB cable."},
    FixedMessage{0x80, "No camera found. Check it is connected by USB and switched on."},
    FixedMessage{0xC1, "Lost communication with the camera. Reconnect and try again."},
    FixedMessage{0x201E,
                 "The camera is in use by another program. Close EOS Utility (including its tray "
                 "icon) and try again \u2014 only one application can hold a camera session."},
    FixedMessage{0x8D01,
                 "The camera could not focus. Switch the lens to manual focus, or aim at "
                 "something with more contrast."},
    FixedMessage{0x8D0A, "The flash is still charging. Wait a moment and try again."},
    FixedMessage{0x8D0B, "No lens attached."},
    FixedMessage{0xA102, "The camera is busy. Try again in a moment."},
};

std::string hex8(SdkError code) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text(8, '0');
  // Fills from the rightmost digit, shifting four bits each step; 0x2019 gives "00002019".
  for (auto at = text.rbegin(); at != text.rend(); ++at, code >>= 4) *at = digits[code & 0xF];
  return text;
}

}  // namespace

bool is_busy_code(SdkError code) { return std::ranges::find(busy_codes, code) != busy_codes.end(); }

bool is_disconnect_code(SdkError code) {
  return std::ranges::find(disconnect_codes, code) != disconnect_codes.end();
}

std::string sdk_error_message(std::atomic<bool>& camera_lost, SdkError code,
                              std::string_view operation) {
  // The flag is set even when the message then comes from the fixed table.
  if (is_disconnect_code(code)) camera_lost = true;
  if (is_busy_code(code)) return std::string(operation) + ": " + std::string(busy_text);
  const auto fixed = std::ranges::find(fixed_messages, code, &FixedMessage::code);
  if (fixed != fixed_messages.end()) return std::string(fixed->text);
  // Operation "Set ISO" with code 0x1234 gives "Set ISO failed (SDK error 0x00001234)."
  return std::string(operation) + " failed (SDK error 0x" + hex8(code) + ").";
}

}  // namespace kestrane::camera
