/*
 * Finds the Documents folder once and gives that one answer to both the session log, through a
 * lookup that returns it, and the camera folders.
 */
#include "app/documents_places.hpp"

#include <optional>
#include <utility>

#include "platform/documents.hpp"

namespace kestrane {

DocumentsPlaces documents_places(const char* desktop_documents, const char* home) {
  auto found = platform::choose_documents_folder(desktop_documents, home);
  // Taken before found is moved into the lookup below; a failed lookup leaves the camera with no
  // folder and drops the failure text.
  camera::CameraFolders camera{found ? std::optional(*found) : std::nullopt};
  return {[found = std::move(found)] { return found; }, std::move(camera)};
}

}  // namespace kestrane
