#pragma once

// SIGINT, SIGTERM and SIGHUP as a request to stop work that must not be cut off half way, such
// as the sign export: while a StopSignals lives, such a signal only notes that it came, and the
// work asks `requested()` between its steps. `finish()` then ends the program the way the
// signal asked, once the work has left everything in order.

namespace kerbwise {

class StopSignals {
 public:
  // Catches the three signals in place of what they did before, except any that the program
  // was started with ignored, which stay ignored. Only one may live at a time.
  StopSignals();
  // Gives the signals back what they did before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // True once one of the signals came. Safe to ask from any thread.
  static bool requested();

  // Returns `status` when no signal came; otherwise ends the program by the first signal that
  // came, with its default action, so that whoever started it sees it stopped by that signal.
  int finish(int status);
};

}  // namespace kerbwise
