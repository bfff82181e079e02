#include "camera/capture_saving.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "camera/text.hpp"

namespace kestrane::camera {

namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

// Closes the descriptor it owns when it goes.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closing can be where a full disk shows; the error number, or 0.
  int close() {
    const int result = ::close(std::exchange(fd, -1));
    return result == 0 ? 0 : errno;
  }
};

int write_all(FileDescriptor& file, const Bytes& bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t step = ::write(file.fd, bytes.data() + written, bytes.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step < 0) return errno;
    written += static_cast<std::size_t>(step);
  }
  return file.close();
}

// The error number of the first failing step, or 0. A photo cut short is
// removed: it would open as a damaged image.
int write_file(const std::filesystem::path& path, const Bytes& bytes) {
  FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
  if (file.fd < 0) return errno;
  const int error = write_all(file, bytes);
  if (error) ::unlink(path.c_str());
  return error;
}

// Paths cross the bridge as text, so bytes that are not UTF-8 are replaced.
std::string path_text(const std::filesystem::path& path) {
  return decode_utf8_lossy(path.string());
}

std::uint64_t unix_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// The camera's name is outside input: a "/" in it must not reach another folder.
std::string file_name_for(std::string_view camera_name) {
  std::string name = std::to_string(unix_seconds()) + "-" + std::string(camera_name);
  std::ranges::replace(name, '/', '_');
  return name;
}

}  // namespace

Result<std::string> save_capture(const CameraFolders& folders, const Bytes& photo,
                                 std::string_view camera_name) {
  const auto kestrane = kestrane_folder(folders);
  if (!kestrane) return std::unexpected("Could not locate your Documents folder.");
  const std::filesystem::path folder = *kestrane / "captures";
  std::error_code created;
  std::filesystem::create_directories(folder, created);
  if (created) {
    return std::unexpected("Could not create " + path_text(folder) + ": " + created.message());
  }
  const std::filesystem::path path = folder / file_name_for(camera_name);
  if (const int error = write_file(path, photo)) {
    return std::unexpected("Could not save " + path_text(path) + ": " + os_error_text(error));
  }
  return path_text(path);
}

}  // namespace kestrane::camera
