#pragma once

#include <string>

namespace kestrane {

// What the shell commands hand to the desktop; tests put a recorder in its place.
class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual void open_url(const std::string& address) = 0;
  virtual void reveal_file(const std::string& path) = 0;
};

// The user's own desktop: `xdg-open` and the file manager.
class SystemDesktop final : public Desktop {
 public:
  void open_url(const std::string& address) override;
  void reveal_file(const std::string& path) override;
};

}  // namespace kestrane
