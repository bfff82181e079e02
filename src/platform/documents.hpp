#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace kestrane::platform {

// The user's Documents folder: the desktop's documents folder, else $HOME/Documents,
// given what the desktop configuration says (null when it names no documents
// folder) and the HOME variable (null when unset). The error is a short text saying
// why neither could be told.
Result<std::filesystem::path> choose_documents_folder(const char* xdg_documents, const char* home);

// The documents folder the desktop's configuration names, or null. GLib reads the
// configuration once per process.
const char* desktop_documents_folder();

}  // namespace kestrane::platform
