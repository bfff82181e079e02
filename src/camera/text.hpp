#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrane::camera {

// UTF-8 with each invalid sequence (its longest valid-looking start) replaced
// by U+FFFD, so any bytes a body sends become text a reply can carry.
std::string decode_utf8_lossy(std::string_view bytes);

// The bytes up to the first NUL, or the whole field when there is none,
// decoded lossily.
std::string string_from_c_chars(std::span<const char> field);

// Without leading and trailing Unicode white space. `text` is valid UTF-8.
std::string trim_unicode_space(std::string_view text);

}  // namespace kestrane::camera
