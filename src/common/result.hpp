#pragma once

#include <expected>
#include <string>

namespace kestrane {

// Every failure that can reach a page is one human-readable text, so every
// layer reports it the same way.
template <typename T>
using Result = std::expected<T, std::string>;

}  // namespace kestrane
