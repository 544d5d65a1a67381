#pragma once
// Keeps the tests off the caller's desktop: every test that opens a window
// does it on an X server it starts itself, or on SDL's headless driver named on
// purpose, whatever DISPLAY the caller has.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace ornavel::testing {

// No display of the caller's is reachable, nor the desktop's message bus. SDL
// connects to the session bus when video starts; without an address libdbus
// would look one up through the X display (and could launch a bus for the
// test's own server), so the address given leads nowhere instead.
inline void forget_callers_display() {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XAUTHORITY");
  ::unsetenv("SDL_VIDEODRIVER");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ornavel-test-bus", 1);
}

// A virtual X server of the test's own (Xvfb), ended with the object. When
// Xvfb is missing or does not start, running() is false and why() says why.
class OwnXServer {
 public:
  OwnXServer() {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      why_ = "no pipe";
      return;
    }
    // Xvfb writes its display number to this descriptor once it accepts clients.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>("-displayfd"),
                    const_cast<char*>("3"), const_cast<char*>("-screen"),
                    const_cast<char*>("0"), const_cast<char*>("1280x1024x24"),
                    const_cast<char*>("-nolisten"), const_cast<char*>("tcp"), nullptr};
    const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
      pid_ = -1;
      ::close(ready[0]);
      why_ = "Xvfb could not be started (not installed?)";
      return;
    }
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (number.empty() || c != '\n') {
      why_ = "Xvfb did not report a display number";
      stop();
      return;
    }
    display_ = ":" + number;
  }
  ~OwnXServer() { stop(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;

  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  const std::string& why() const { return why_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    display_.clear();
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace ornavel::testing
