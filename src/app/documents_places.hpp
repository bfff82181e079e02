#pragma once

#include "app/session_log.hpp"
#include "camera/camera_folders.hpp"

namespace kestrane {

// Where the operator's files go: the session log, the photos and the live-view ISO
// recovery file share one Documents folder, so they land side by side whatever the
// desktop calls that folder. Found once, at start-up.
struct DocumentsPlaces {
  DocumentsLookup session_log;
  camera::CameraFolders camera;
};

// `desktop_documents` is the documents folder the desktop's configuration names
// (null when it names none), `home` the HOME variable (null when unset).
DocumentsPlaces documents_places(const char* desktop_documents, const char* home);

}  // namespace kestrane
