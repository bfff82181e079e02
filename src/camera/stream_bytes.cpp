/*
 * Copies a memory stream's bytes into an owned vector so the stream can be released. A failed
 * query, a null pointer or a zero length gives none.
 */
#include "camera/stream_bytes.hpp"

namespace kestrane::camera {

std::optional<Bytes> copy_stream_bytes(CameraSdk& sdk, RawRef stream) {
  const std::byte* bytes = nullptr;
  std::uint64_t length = 0;
  if (sdk.EdsGetPointer(stream, bytes) != sdk_code::ok ||
      sdk.EdsGetLength(stream, length) != sdk_code::ok || !bytes || length == 0) {
    return std::nullopt;
  }
  return Bytes(bytes, bytes + length);
}

}  // namespace kestrane::camera
