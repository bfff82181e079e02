/*
 * Starts a private Xvfb child process and learns which display it chose, stopping it when the
 * object is destroyed. The constructor hands Xvfb a pipe's write end through -displayfd, then
 * blocks reading the display number from the read end up to a newline. name() stays empty if the
 * pipe, the spawn or that read fails.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kestrane::testing {

// A private Xvfb for one test, on a display number the server picks itself.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen, std::vector<std::string> extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Xvfb's standard output and error go to /dev/null so they stay out of the test output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const bool spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read below would never see end of file if Xvfb
    // exits without writing a number.
    close(fds[1]);
    if (!spawned) pid_ = -1;
    std::string number;
    char c;
    while (spawned && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // A reply of "5\n" gives the name ":5".
    if (!number.empty()) name_ = ":" + number;
  }

  ~XvfbServer() {
    if (pid_ > 0) {
      // Waiting after SIGTERM reaps the child, so no zombie is left behind.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace kestrane::testing
