#pragma once

// SIGINT, SIGTERM and SIGHUP as close requests. The signals are blocked in every thread and taken
// by one thread of its own, which hands each to a callback; the host turns that into an event in
// the queue the program waits on, so a signal wakes it there.

#include <atomic>
#include <functional>
#include <thread>

#include <signal.h>

namespace kerbwise {

class SignalBridge {
 public:
  // Blocks the signals in the calling thread, and so in every thread it starts from now on:
  // construct this before anything starts a thread.
  SignalBridge();
  // Stops the thread if it still runs. The signals stay blocked: one that comes while the
  // program finishes (a second Ctrl+C, a supervisor's SIGTERM after its SIGINT) is absorbed, and
  // the exit status stays the program's.
  ~SignalBridge();
  SignalBridge(const SignalBridge&) = delete;
  SignalBridge& operator=(const SignalBridge&) = delete;

  // From here on each signal calls `on_signal` on the bridge's thread.
  void start(std::function<void()> on_signal);
  // Before whatever `on_signal` reaches goes away. Idempotent.
  void stop();

 private:
  sigset_t signals_{};
  std::atomic<bool> stopping_ = false;
  std::function<void()> on_signal_;
  std::thread thread_;
};

}  // namespace kerbwise
