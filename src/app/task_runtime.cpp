#include "app/task_runtime.hpp"

#include <thread>

namespace kestrane {

void ThreadTaskRuntime::spawn(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace kestrane
