#include "eyedropper/x11_shm_image.hpp"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kestrane::eyedropper {

bool X11ShmImage::available(Display* display) { return XShmQueryExtension(display); }

X11ShmImage::X11ShmImage(Display* display) : display_(display) {
  segment_.shmid = -1;
  segment_.shmaddr = reinterpret_cast<char*>(-1);
}

std::unique_ptr<X11ShmImage> X11ShmImage::create(Display* display, X11ErrorTrap& trap,
                                                 Visual* visual, int depth, int width, int height) {
  std::unique_ptr<X11ShmImage> shm(new X11ShmImage(display));
  // The image keeps a pointer to the segment's record: it must live in this object.
  shm->image_ =
      XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm->segment_, width, height);
  if (!shm->image_) return nullptr;
  const std::size_t size = std::size_t(shm->image_->bytes_per_line) * shm->image_->height;
  shm->segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shm->segment_.shmid < 0) return nullptr;
  shm->segment_.shmaddr = static_cast<char*>(shmat(shm->segment_.shmid, nullptr, 0));
  if (shm->segment_.shmaddr != reinterpret_cast<char*>(-1)) {
    shm->image_->data = shm->segment_.shmaddr;
    shm->segment_.readOnly = False;
    shm->attached_ = XShmAttach(display, &shm->segment_) && !trap.sync_failed();
  }
  // Once both sides hold it, the segment is marked for removal, so it goes with the
  // last user even if this process dies.
  shmctl(shm->segment_.shmid, IPC_RMID, nullptr);
  if (!shm->attached_) return nullptr;
  return shm;
}

X11ShmImage::~X11ShmImage() {
  if (attached_) {
    XShmDetach(display_, &segment_);
    XSync(display_, False);
  }
  if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
  if (image_) {
    image_->data = nullptr;
    XDestroyImage(image_);
  }
}

bool X11ShmImage::read(X11ErrorTrap& trap, Drawable drawable, int x, int y) {
  const bool read = XShmGetImage(display_, drawable, image_, x, y, AllPlanes);
  return !trap.sync_failed() && read;
}

}  // namespace kestrane::eyedropper
