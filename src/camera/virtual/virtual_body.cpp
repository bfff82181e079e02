#include "camera/virtual/virtual_body.hpp"

#include <cstring>
#include <string_view>

#include "camera/virtual/virtual_sdk.hpp"

namespace kestrane::camera {

namespace {

std::vector<std::byte> u32_bytes(std::uint32_t value) {
  std::vector<std::byte> bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

std::vector<std::byte> text_bytes(std::string_view text) {
  std::vector<std::byte> bytes(product_name_size);
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), product_name_size - 1));
  return bytes;
}

}  // namespace

VirtualBody VirtualBody::booth_default() {
  VirtualBody body;
  body.values[property::product_name] = text_bytes(simulated_body_name);
  body.values[property::save_to] = u32_bytes(1);
  body.values[property::white_balance] = u32_bytes(0);
  body.values[property::color_temperature] = u32_bytes(5200);
  body.values[property::wb_shift] = std::vector<std::byte>(8);
  body.values[property::ae_mode] = u32_bytes(3);
  body.values[property::iso] = u32_bytes(0x48);
  body.values[property::aperture] = u32_bytes(0x30);
  body.values[property::shutter] = u32_bytes(0x70);
  body.values[property::exposure_compensation] = u32_bytes(0);
  body.values[property::evf_output_device] = u32_bytes(1);
  body.values[property::evf_mode] = u32_bytes(0);
  body.choices[property::iso] = {0x00, 0x48, 0x4B, 0x4D, 0x50, 0x53, 0x55, 0x58, 0x5B,
                                 0x5D, 0x60, 0x63, 0x65, 0x68, 0x6B, 0x6D, 0x70};
  body.choices[property::aperture] = {0x20, 0x23, 0x25, 0x28, 0x2B, 0x2D, 0x30, 0x33,
                                      0x35, 0x38, 0x3B, 0x3D, 0x40, 0x43, 0x45, 0x48};
  body.choices[property::shutter] = {0x60, 0x63, 0x64, 0x65, 0x68, 0x6B, 0x6C, 0x6D, 0x70};
  body.choices[property::exposure_compensation] = {0xF0, 0xF3, 0xF5, 0xF8, 0xFB, 0xFD, 0x00,
                                                   0x03, 0x05, 0x08, 0x0B, 0x0D, 0x10};
  return body;
}

}  // namespace kestrane::camera
