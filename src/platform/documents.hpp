#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"

namespace kestrane::platform {

// The user's Documents folder: the XDG documents folder, else $HOME/Documents.
// The error is a short text saying why neither could be told.
Result<std::filesystem::path> documents_folder();

// The choice behind documents_folder, given what the desktop configuration says
// (null when it names no documents folder) and the HOME variable (null when unset).
Result<std::filesystem::path> choose_documents_folder(const char* xdg_documents, const char* home);

// $HOME/Documents, where the camera keeps its recovery file and photos; absent
// when HOME is unset or empty (an empty one would put them wherever the program
// happens to run).
std::optional<std::filesystem::path> home_documents_folder(const char* home);

}  // namespace kestrane::platform
