#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "command_line/stop_signals.h"

namespace kerbwise {
namespace {

// Runs `body` in a child process, whose exit code it returns; returns how the child ended.
int ending_of(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(StopSignals, ASignalIsNotedAndEndsTheProgramOnlyWhenTheWorkIsDone) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const int status = ending_of([&] {
      StopSignals stop;
      if (StopSignals::requested()) return 10;
      raise(signal_number);
      if (!StopSignals::requested()) return 11;  // the signal ended it, or was lost
      stop.finish(0);
      return 12;  // finish did not end it
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
        << "signal " << signal_number << ": status " << status;
  }
}

TEST(StopSignals, WithoutASignalTheStatusStandsAndAnIgnoredSignalStaysIgnored) {
  const int status = ending_of([] {
    signal(SIGHUP, SIG_IGN);
    {
      StopSignals stop;
      raise(SIGHUP);
      if (StopSignals::requested()) return 10;
      if (stop.finish(3) != 3) return 11;
    }
    // What the signals did before comes back.
    struct sigaction hangup {};
    sigaction(SIGHUP, nullptr, &hangup);
    struct sigaction interrupt {};
    sigaction(SIGINT, nullptr, &interrupt);
    return hangup.sa_handler == SIG_IGN && interrupt.sa_handler == SIG_DFL ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace kerbwise
