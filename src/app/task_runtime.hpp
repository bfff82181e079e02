#pragma once

#include <functional>

namespace kestrane {

// Runs tasks concurrently, each on its own thread: a task may block for as long as
// its body needs (a camera command waits up to its deadline) without holding up
// another. Tasks are not tracked and cannot be cancelled.
class TaskRuntime {
 public:
  virtual ~TaskRuntime() = default;
  virtual void spawn(std::function<void()> task) = 0;
};

class ThreadTaskRuntime final : public TaskRuntime {
 public:
  void spawn(std::function<void()> task) override;
};

}  // namespace kestrane
