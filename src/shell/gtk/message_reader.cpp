/*
 * Parses page messages on a one-thread GLib pool and posts each result, with its continuation,
 * back to the window thread through post_to_main.
 */
#include "shell/gtk/message_reader.hpp"

#include <memory>

#include "shell/gtk/main_thread.hpp"

namespace kestrane::gtk {

namespace {

struct Job {
  std::string text;
  MessageReader::Then then;
};

void read_job(gpointer data, gpointer) {
  // Takes ownership of the Job that read allocated, so it is freed once the parse is done.
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  post_to_main(
      [then = std::move(job->then), parsed = parse_invocation_message(job->text)]() mutable {
        then(std::move(parsed));
      });
}

}  // namespace

// One thread at most keeps the messages in their order.
MessageReader::MessageReader() : pool_(g_thread_pool_new(read_job, nullptr, 1, FALSE, nullptr)) {}

// FALSE still lets queued jobs run, and TRUE blocks until they finish.
MessageReader::~MessageReader() { g_thread_pool_free(pool_, FALSE, TRUE); }

void MessageReader::read(std::string text, Then then) {
  g_thread_pool_push(pool_, new Job{std::move(text), std::move(then)}, nullptr);
}

}  // namespace kestrane::gtk
