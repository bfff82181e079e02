#include "app/task_runtime.hpp"

#include <thread>

#include "platform/thread_name.hpp"

namespace kestrane {

void ThreadTaskRuntime::spawn(std::function<void()> task) {
  // Named, or a task thread would pass for the process in `ps -T` and `top -H`
  // and pass that name on to every thread it starts.
  std::thread([task = std::move(task)] {
    platform::name_current_thread(kTaskThreadName);
    task();
  }).detach();
}

}  // namespace kestrane
