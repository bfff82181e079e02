/*
 * Tests CommandDispatcher. It finds an invocation's command by exact name in its table, lets the
 * body read arguments, runs the body in place or through a TaskRuntime, and replies through the
 * invocation's callback. QueuedTasks holds spawned work until run_all, so tests can see that a
 * task has not replied yet. NoThreads makes spawning throw. ThreadTaskRuntime runs real threads
 * for the concurrency and thread-name tests.
 */
#include "app/dispatcher.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "app/app_state.hpp"

namespace kestrane {
namespace {

// Runs tasks later, on demand, so a test sees that a task command returns at once.
class QueuedTasks final : public TaskRuntime {
 public:
  void spawn(std::function<void()> task) override { queued.push_back(std::move(task)); }
  // Runs each queued task once, in spawn order, then empties the queue.
  void run_all() {
    for (auto& task : queued) task();
    queued.clear();
  }
  std::vector<std::function<void()>> queued;
};

// result keeps the last reply and replies counts every one, so a second reply would show as 2.
struct Recorded {
  std::optional<CommandResult> result;
  int replies = 0;
};

// The reply callback captures out by reference, so out must outlive both the dispatch and any
// queued task.
Invocation call(std::string name, Json args, Recorded& out) {
  return {std::move(name), std::move(args), "main", [&out](CommandResult r) {
            out.result = std::move(r);
            ++out.replies;
          }};
}

// echo and later increment body_runs only after their arguments read cleanly, so a nonzero count
// shows a body got past its argument checks.
std::vector<Command> sample_table(int& body_runs) {
  return {
      {"echo", Runs::InPlace,
       [&body_runs](ArgReader& args, AppState&) -> CommandResult {
         auto text = args.text("text");
         // Returning the reader's failure ends the body early and makes the reply an error.
         if (!args.ok()) return args.failure();
         ++body_runs;
         return Json(*text);
       }},
      {"fail", Runs::InPlace,
       [](ArgReader&, AppState&) -> CommandResult {
         return std::unexpected("Refusing to write to 'x'.");
       }},
      {"later", Runs::Task,
       [&body_runs](ArgReader& args, AppState&) -> CommandResult {
         auto n = args.u32("n");
         if (!args.ok()) return args.failure();
         ++body_runs;
         return Json(*n);
       }},
  };
}

// Lookup is exact. Other case, a trailing space, a prefix, an empty name and a longer name all
// return false with no reply.
TEST(Dispatcher, DeclinesNamesNotInTheTable) {
  int runs = 0;
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  for (const char* name : {"Echo", "echo ", "ech", "", "echoo"}) {
    Recorded out;
    EXPECT_FALSE(dispatcher.dispatch(call(name, Json::object(), out))) << name;
    EXPECT_EQ(out.replies, 0);
  }
}

// An InPlace command has already replied by the time dispatch returns.
TEST(Dispatcher, InPlaceRepliesOnceBeforeReturning) {
  int runs = 0;
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  Recorded out;
  ASSERT_TRUE(dispatcher.dispatch(call("echo", Json::parse(R"({"text":"hi"})"), out)));
  EXPECT_EQ(out.replies, 1);
  EXPECT_EQ(out.result->value().dump(), "\"hi\"");
}

// A wrong-typed argument still counts as handled, since dispatch returns true, but the reply is an
// error and the body never increments body_runs.
TEST(Dispatcher, ArgumentFailureSkipsTheBody) {
  int runs = 0;
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  Recorded out;
  ASSERT_TRUE(dispatcher.dispatch(call("echo", Json::parse(R"({"text":5})"), out)));
  EXPECT_EQ(out.replies, 1);
  EXPECT_FALSE(out.result->has_value());
  EXPECT_EQ(runs, 0);
}

TEST(Dispatcher, FailureTextPassesUnchanged) {
  int runs = 0;
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  Recorded out;
  dispatcher.dispatch(call("fail", Json::object(), out));
  EXPECT_EQ(out.result->error(), "Refusing to write to 'x'.");
}

// A Task command returns without a reply. The reply arrives only when the queued body runs.
TEST(Dispatcher, TaskRepliesOnlyWhenItsBodyRuns) {
  int runs = 0;
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  Recorded out;
  ASSERT_TRUE(dispatcher.dispatch(call("later", Json::parse(R"({"n":7})"), out)));
  EXPECT_EQ(out.replies, 0);
  tasks.run_all();
  EXPECT_EQ(out.replies, 1);
  EXPECT_EQ(out.result->value(), 7);
}

// A runtime that cannot start a thread fails as std::thread does.
class NoThreads final : public TaskRuntime {
 public:
  void spawn(std::function<void()>) override {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
};

std::vector<Command> throwing_table() {
  // Builds a body that throws the given value. A std exception supplies what() text, while the
  // plain int 42 takes the unknown-error path.
  const auto body = [](auto thrown) {
    return [thrown](ArgReader&, AppState&) -> CommandResult { throw thrown; };
  };
  return {
      {"std_in_place", Runs::InPlace, body(std::runtime_error("the body broke"))},
      {"other_in_place", Runs::InPlace, body(42)},
      {"std_task", Runs::Task, body(std::out_of_range("index 9 of 3"))},
      {"other_task", Runs::Task, body(42)},
  };
}

// A throwing body is answered with "<name> failed: " followed by what(), or by "an unknown error"
// for a non-std value, whether it ran in place or as a task.
TEST(Dispatcher, ABodyThatThrowsIsAnsweredWithAFailureNamingTheCommand) {
  const struct {
    const char* name;
    const char* failure;
  } cases[] = {
      {"std_in_place", "std_in_place failed: the body broke"},
      {"other_in_place", "other_in_place failed: an unknown error"},
      {"std_task", "std_task failed: index 9 of 3"},
      {"other_task", "other_task failed: an unknown error"},
  };
  AppState state;
  QueuedTasks tasks;
  CommandDispatcher dispatcher(throwing_table(), state, tasks);
  for (const auto& c : cases) {
    Recorded out;
    ASSERT_TRUE(dispatcher.dispatch(call(c.name, Json::object(), out))) << c.name;
    // Runs the task rows' bodies. For in-place rows the queue is already empty.
    tasks.run_all();
    EXPECT_EQ(out.replies, 1) << c.name;
    EXPECT_EQ(out.result->error(), c.failure);
  }
}

// A spawn that throws system_error is answered at once with "Could not start <name>: " plus the
// error's message, and the body never runs.
TEST(Dispatcher, ATaskThatCannotStartIsAnsweredWithAFailureNamingTheCommand) {
  int runs = 0;
  AppState state;
  NoThreads tasks;
  CommandDispatcher dispatcher(sample_table(runs), state, tasks);
  Recorded out;
  ASSERT_TRUE(dispatcher.dispatch(call("later", Json::parse(R"({"n":7})"), out)));
  EXPECT_EQ(out.replies, 1);
  EXPECT_EQ(out.result->error(), "Could not start later: Resource temporarily unavailable");
  EXPECT_EQ(runs, 0);
}

TEST(Dispatcher, TasksRunConcurrently) {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  // Each task waits until both are inside: with one worker for both, this would hang.
  std::vector<Command> table{{"meet", Runs::Task, [&](ArgReader&, AppState&) -> CommandResult {
                                std::unique_lock lock(mutex);
                                ++inside;
                                changed.notify_all();
                                // After 5 seconds the wait gives up and the task replies false, so
                                // met counts only tasks that saw the other one arrive.
                                const bool met = changed.wait_for(lock, std::chrono::seconds(5),
                                                                  [&] { return inside >= 2; });
                                return Json(met);
                              }}};
  AppState state;
  ThreadTaskRuntime tasks;
  CommandDispatcher dispatcher(std::move(table), state, tasks);
  std::atomic<int> met{0};
  std::atomic<int> replies{0};
  for (int i = 0; i < 2; ++i) {
    dispatcher.dispatch({"meet", Json::object(), "main", [&](CommandResult r) {
                           met += r->get<bool>() ? 1 : 0;
                           ++replies;
                         }});
  }
  // Polls for up to 10 seconds for both replies. met and replies are atomic because they are
  // written from task threads.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (replies < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(met, 2);
}

// A task thread named after the process would pass for it in `ps -T` and hand
// that name to every thread it starts.
TEST(Dispatcher, TaskThreadsCarryTheirOwnName) {
  std::vector<Command> table{{"whoami", Runs::Task, [](ArgReader&, AppState&) -> CommandResult {
                                std::array<char, 16> name{};
                                // Linux thread names hold at most 15 characters plus the
                                // terminator, hence 16 bytes.
                                pthread_getname_np(pthread_self(), name.data(), name.size());
                                return Json(std::string(name.data()));
                              }}};
  AppState state;
  ThreadTaskRuntime tasks;
  CommandDispatcher dispatcher(std::move(table), state, tasks);
  // The promise carries the reply across from the task thread. The test waits at most 10 seconds
  // for it.
  std::promise<CommandResult> replied;
  dispatcher.dispatch({"whoami", Json::object(), "main",
                       [&](CommandResult r) { replied.set_value(std::move(r)); }});
  auto reply = replied.get_future();
  ASSERT_EQ(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(reply.get()->get<std::string>(), "task");
}

}  // namespace
}  // namespace kestrane
