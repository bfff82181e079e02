#pragma once

#include <functional>

namespace kestrane {

// Runs tasks concurrently, each on its own thread: a task may block for as long as
// its body needs (a camera command waits up to its deadline) without holding up
// another. Tasks are not tracked and cannot be cancelled.
class TaskRuntime {
 public:
  virtual ~TaskRuntime() = default;
  // Throws std::system_error, as std::thread does, when no thread can be started;
  // the task is then dropped unrun.
  virtual void spawn(std::function<void()> task) = 0;
};

// What `ps -T` and `top -H` show for a command's task thread.
inline constexpr const char* kTaskThreadName = "task";

class ThreadTaskRuntime final : public TaskRuntime {
 public:
  void spawn(std::function<void()> task) override;
};

}  // namespace kestrane
