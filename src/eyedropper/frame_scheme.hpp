#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "eyedropper/frame_store.hpp"
#include "shell/shell.hpp"

namespace kestrane::eyedropper {

inline constexpr std::string_view kFrameScheme = "ksframe";

// The frame id an address asks for: its last path piece that reads as an unsigned
// 32-bit decimal number (an optional '+', then digits only), query and fragment
// cut off first. Pieces to its left are never tried.
std::optional<std::uint32_t> frame_id_from_address(std::string_view address);

// The stored frame's raw RGBA pixels, or 404 with no header at all.
SchemeResponse serve_frame_scheme(const FrameStore& store, const SchemeRequest& request);

}  // namespace kestrane::eyedropper
