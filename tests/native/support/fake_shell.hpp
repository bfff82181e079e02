#pragma once

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"
#include "shell/shell.hpp"

namespace kestrane::testing {

// A headless shell: windows are labels, and every request and event is recorded
// in the order it was made.
class FakeShell final : public Shell {
 public:
  struct Event {
    std::string name;
    Json payload;
  };

  // Carried out at once; a closed window frees its label as on the window thread.
  void request(std::string label, WindowRequest request) override {
    std::lock_guard lock(mutex_);
    if (std::holds_alternative<window_request::Close>(request)) windows.erase(label);
    requests.emplace_back(std::move(label), request);
  }

  std::future<Result<void>> create_window(WindowSpec spec) override {
    std::promise<Result<void>> created;
    std::lock_guard lock(mutex_);
    if (!windows.insert(spec.label).second) {
      created.set_value(
          std::unexpected("a window with the label '" + spec.label + "' already exists"));
    } else {
      created_specs.push_back(spec);
      created.set_value({});
    }
    return created.get_future();
  }

  bool has_window(const std::string& label) override {
    std::lock_guard lock(mutex_);
    return windows.contains(label);
  }

  std::vector<std::string> window_labels() override {
    std::lock_guard lock(mutex_);
    return {windows.begin(), windows.end()};
  }

  void emit(std::string event, Json payload) override {
    std::lock_guard lock(mutex_);
    events.push_back({std::move(event), std::move(payload)});
  }

  std::future<int> window_scale() override {
    std::promise<int> scale;
    scale.set_value(toolkit_scale);
    return scale.get_future();
  }

  std::set<std::string> windows;
  int toolkit_scale = 1;
  std::vector<std::pair<std::string, WindowRequest>> requests;
  std::vector<WindowSpec> created_specs;
  std::vector<Event> events;

 private:
  std::mutex mutex_;
};

}  // namespace kestrane::testing
