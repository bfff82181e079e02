#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "camera/sdk.hpp"
#include "camera/virtual/body_settings.hpp"
#include "camera/virtual/scene.hpp"

namespace kestrane::camera {

// What the body answers to a write it does not take: a value it does not
// offer, a read-only property or a record of the wrong size.
inline constexpr SdkError value_refused = 0x60;

// The body's properties as the SDK sees them. A write takes effect on the
// body at once but shows in reads only after two event pumps, as a real
// body's cached properties lag behind it. The scene decides what the body
// offers (its dial, its white-balance modes) and which writes it ignores.
class BodyProperties {
 public:
  explicit BodyProperties(const Scene& scene);

  SdkError read(PropertyId id, std::span<std::byte> out, const Scene& scene) const;
  SdkError write(PropertyId id, std::span<const std::byte> value, const Scene& scene);
  SdkError describe(PropertyId id, PropertyDesc& desc, const Scene& scene) const;
  void pump();

  // What the body works with, which may differ from what it shows.
  const BodySettings& actual() const { return actual_; }

 private:
  struct Pending {
    int pumps;
    BodySettings shown;
  };

  BodySettings actual_;
  BodySettings shown_;
  std::vector<Pending> pending_;
};

}  // namespace kestrane::camera
