/*
 * Serves captured frames over a URI scheme: the frame id is the rightmost path segment that is a
 * plain number, and its pixels go back as raw bytes, or a 404 text when the id or frame is
 * missing.
 */
#include "eyedropper/frame_scheme.hpp"

#include <charconv>
#include <vector>

namespace kestrane::eyedropper {

namespace {

std::optional<std::uint32_t> read_number(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  // One leading '+' is allowed: "+7" gives 7, while "++7", "-7" and "" are refused.
  if (piece.empty() || piece.front() == '+' || piece.front() == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Trailing text such as "7a" and values beyond 32 bits are refused.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> frame_id_from_address(std::string_view address) {
  // Query and fragment go first, so "frame/3?x=1" gives 3.
  address = address.substr(0, address.find_first_of("?#"));
  for (;;) {
    // Segments are tried from the right: "frame/12/view" tries "view", then "12"; "frame/5/" tries
    // "", then "5".
    const auto slash = address.rfind('/');
    const std::string_view piece =
        slash == std::string_view::npos ? address : address.substr(slash + 1);
    if (const auto id = read_number(piece)) return id;
    if (slash == std::string_view::npos) return std::nullopt;
    address = address.substr(0, slash);
  }
}

SchemeResponse serve_frame_scheme(const FrameStore& store, const SchemeRequest& request) {
  const auto id = frame_id_from_address(request.uri);
  auto pixels = id ? store.pixels(*id) : std::nullopt;
  if (!pixels) {
    const std::string_view text = "frame not found";
    return {404, {}, std::vector<std::uint8_t>(text.begin(), text.end())};
  }
  return {200,
          {{"Content-Type", "application/octet-stream"},
           {"Cache-Control", "no-store"},
           {"Access-Control-Allow-Origin", "*"}},
          std::move(*pixels)};
}

}  // namespace kestrane::eyedropper
