#pragma once

#include <nlohmann/json.hpp>

namespace kestrane {

// Replies keep their keys in the order the record declares them.
using Json = nlohmann::ordered_json;

}  // namespace kestrane
