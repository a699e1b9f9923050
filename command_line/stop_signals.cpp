#include "command_line/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <iterator>

namespace kerbwise {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The first signal that came, or 0. Only the handler writes it, with one async-signal-safe store.
volatile std::sig_atomic_t first_signal = 0;
struct sigaction previous_actions[std::size(kStopSignals)];

extern "C" void note_signal(int signal_number) {
  if (first_signal == 0) first_signal = signal_number;
}

}  // namespace

StopSignals::StopSignals() {
  first_signal = 0;
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted calls go on where they were; the work looks at requested() itself.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], nullptr, &previous_actions[i]);
    // A signal ignored on purpose stays ignored: nohup's SIGHUP, a background job's SIGINT.
    if (previous_actions[i].sa_handler == SIG_IGN) continue;
    sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &previous_actions[i], nullptr);
  }
}

bool StopSignals::requested() {
  return first_signal != 0;
}

int StopSignals::finish(int status) {
  const int signal_number = first_signal;
  if (signal_number == 0) return status;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal_number);
  return 128 + signal_number;  // only if the signal's default action does not end the program
}

}  // namespace kerbwise
