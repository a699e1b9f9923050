#include "hosts/sdl/signal_bridge.h"

#include <pthread.h>

#include <utility>

namespace kerbwise {

SignalBridge::SignalBridge() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  // The terminal closing, or a session ending, asks the window to close as SIGTERM does.
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

SignalBridge::~SignalBridge() {
  stop();
}

void SignalBridge::start(std::function<void()> on_signal) {
  on_signal_ = std::move(on_signal);
  thread_ = std::thread([this] {
    for (;;) {
      int signal_number = 0;
      if (sigwait(&signals_, &signal_number) != 0 || stopping_) return;
      on_signal_();
    }
  });
}

void SignalBridge::stop() {
  if (!thread_.joinable()) return;
  // Set before the signal goes out: otherwise the thread could take it for a real one, wait again
  // and leave join hanging.
  stopping_ = true;
  pthread_kill(thread_.native_handle(), SIGTERM);
  thread_.join();
}

}  // namespace kerbwise
