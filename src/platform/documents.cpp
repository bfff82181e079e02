#include "platform/documents.hpp"

#include <glib.h>

#include "common/result.hpp"

namespace kestrane::platform {

Result<std::filesystem::path> choose_documents_folder(const char* xdg_documents, const char* home) {
  if (xdg_documents && *xdg_documents) return std::filesystem::path(xdg_documents);
  // An empty HOME would turn the fallback into a folder relative to wherever we run.
  if (home && *home) return std::filesystem::path(home) / "Documents";
  return std::unexpected(std::string("no XDG documents folder is configured and HOME is not set"));
}

const char* desktop_documents_folder() {
  return g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
}

}  // namespace kestrane::platform
