#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace kestrane::testing {

// Stands between one X client and a server, and tells the client on connecting
// that screen 0 has another size than the server's. That is what a client holds
// once the root is resized after it connected: Xlib keeps the size of the
// connection's setup. No server here can resize its root without RandR.
class StaleScreenProxy {
 public:
  StaleScreenProxy(const std::string& server_name, int width, int height)
      : server_path_("/tmp/.X11-unix/X" + server_name.substr(1)), width_(width), height_(height) {
    if (pipe(stop_) != 0) return;
    // Abstract sockets leave no file behind; numbers far above the ones Xvfb picks.
    for (int number = 7000 + getpid() % 1000; number < 9000 && name_.empty(); ++number) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::memcpy(address.sun_path + 1, path.data(), path.size());
      const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 1) == 0) {
        listener_ = fd;
        name_ = ":" + std::to_string(number);
      } else {
        close(fd);
      }
    }
    if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
  }

  ~StaleScreenProxy() {
    if (thread_.joinable()) {
      (void)!write(stop_[1], "", 1);
      thread_.join();
    }
    for (int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  StaleScreenProxy(const StaleScreenProxy&) = delete;
  StaleScreenProxy& operator=(const StaleScreenProxy&) = delete;

  // Empty when it could not listen.
  const std::string& name() const { return name_; }

 private:
  void serve() {
    pollfd waiting[] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN)) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, server_path_.data(), server_path_.size());
    if (client >= 0 &&
        connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      relay(client, server);
    }
    for (int fd : {client, server}) {
      if (fd >= 0) close(fd);
    }
  }

  // Bytes pass unchanged both ways but for the server's setup reply.
  void relay(int client, int server) {
    bool told = false;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
      pollfd ends[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(ends, 3, -1) <= 0 || ends[2].revents) return;
      if (ends[1].revents && !told) {
        told = true;
        if (!tell_stale_size(server, client)) return;
        continue;
      }
      for (int from : {0, 1}) {
        if (!ends[from].revents) continue;
        const ssize_t got = read(ends[from].fd, buffer.data(), buffer.size());
        if (got <= 0 || !write_all(ends[1 - from].fd, buffer.data(), std::size_t(got))) return;
      }
    }
  }

  // The setup reply: an 8-byte head giving the rest's length in 4-byte units,
  // then 32 bytes of fixed fields, the vendor's name, the pixmap formats of 8
  // bytes each, and the screens, each with its size 20 bytes in. The client
  // is on this machine, so the reply is in this machine's byte order.
  bool tell_stale_size(int server, int client) {
    std::vector<unsigned char> reply(8);
    if (!read_all(server, reply.data(), 8)) return false;
    std::uint16_t units = 0;
    std::memcpy(&units, &reply[6], 2);
    reply.resize(8 + 4 * std::size_t(units));
    if (!read_all(server, reply.data() + 8, reply.size() - 8)) return false;
    if (reply[0] == 1) {
      std::uint16_t vendor = 0;
      std::memcpy(&vendor, &reply[24], 2);
      const std::size_t screen = 40 + (vendor + 3) / 4 * 4 + 8 * std::size_t(reply[29]);
      const std::uint16_t size[] = {std::uint16_t(width_), std::uint16_t(height_)};
      std::memcpy(&reply[screen + 20], size, sizeof size);
    }
    return write_all(client, reply.data(), reply.size());
  }

  static bool read_all(int fd, unsigned char* data, std::size_t size) {
    for (ssize_t got = 0; size > 0; data += got, size -= std::size_t(got)) {
      if ((got = read(fd, data, size)) <= 0) return false;
    }
    return true;
  }

  static bool write_all(int fd, const unsigned char* data, std::size_t size) {
    for (ssize_t put = 0; size > 0; data += put, size -= std::size_t(put)) {
      if ((put = write(fd, data, size)) <= 0) return false;
    }
    return true;
  }

  std::string server_path_;
  int width_, height_;
  int stop_[2] = {-1, -1};
  int listener_ = -1;
  std::string name_;
  std::thread thread_;
};

}  // namespace kestrane::testing
