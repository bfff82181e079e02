#include "platform/documents.hpp"

#include <glib.h>

#include <cstdlib>

#include "common/result.hpp"

namespace kestrane::platform {

Result<std::filesystem::path> choose_documents_folder(const char* xdg_documents, const char* home) {
  if (xdg_documents && *xdg_documents) return std::filesystem::path(xdg_documents);
  // An empty HOME would turn the fallback into a folder relative to wherever we run.
  if (home && *home) return std::filesystem::path(home) / "Documents";
  return std::unexpected(std::string("no XDG documents folder is configured and HOME is not set"));
}

Result<std::filesystem::path> documents_folder() {
  // GLib caches HOME for the whole process, so the fallback reads it afresh.
  return choose_documents_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS),
                                 std::getenv("HOME"));
}

std::optional<std::filesystem::path> home_documents_folder(const char* home) {
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path(home) / "Documents";
}

}  // namespace kestrane::platform
