#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/embedded_files.hpp"

namespace kestrane {

struct PageAsset {
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

// The content type a file's extension implies; unknown extensions are opaque bytes.
std::string_view content_type_for(std::string_view path);

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const unsigned char> data);

// Looks a path of the application's own origin up in `files` ("/" means
// "/index.html"); nullopt when there is no such file or its bytes are damaged.
std::optional<PageAsset> load_page_asset(const EmbeddedFiles& files, std::string_view path);

}  // namespace kestrane
