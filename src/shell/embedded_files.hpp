#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace kestrane {

// Files built into the program, keyed by "/" followed by the file name.
using EmbeddedFiles = std::map<std::string, std::span<const unsigned char>, std::less<>>;

// The pages, scripts and style sheet, each Brotli-compressed.
const EmbeddedFiles& embedded_pages();
// The 32 x 32 window icon as raw RGBA, under "/icon-32.rgba".
const EmbeddedFiles& embedded_icons();

}  // namespace kestrane
