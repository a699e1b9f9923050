#pragma once

// A piece of the program that may wait: a coroutine that starts when it is awaited, runs until
// it waits for input (the event loop holds its resume point and control goes back to the
// host) and, once it has finished, resumes its awaiter with its result. Destroying a Task
// destroys its frame and, through the frame's locals, every Task it was awaiting: a restart or
// the quit ends whatever was running by ending its frames.

#include <exception>
#include <optional>
#include <utility>

#include "platform/coroutine.h"

namespace kerbwise {

template <typename T>
class Task;

namespace task_detail {

// Shared by both kinds of promise: who resumes when the task is over, and how it failed.
struct PromiseBase {
  coroutine_handle<> awaiter;  // none for the outermost task: its driver goes on instead
  // Set while the awaiter's co_await is starting the task: if it ends before it first waits,
  // the awaiter simply goes on, without a resumption nested in the task's end.
  bool starting = false;
  std::exception_ptr failure;

  suspend_always initial_suspend() noexcept { return {}; }
  auto final_suspend() noexcept {
    struct Handback {
      PromiseBase& ending;
      bool await_ready() noexcept { return false; }
      // The task's frame may be gone once the awaiter runs: nothing of it is touched after.
      void await_suspend(coroutine_handle<>) noexcept {
        coroutine_handle<> next = ending.awaiter;
        if (!ending.starting && next) next.resume();
      }
      void await_resume() noexcept {}
    };
    return Handback{*this};
  }
  void unhandled_exception() noexcept { failure = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  void return_value(U&& result) {
    value.emplace(std::forward<U>(result));
  }
  T take() {
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
  }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void take() const {
    if (failure) std::rethrow_exception(failure);
  }
};

}  // namespace task_detail

template <typename T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = task_detail::Promise<T>;
  using Handle = coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) noexcept : handle_(handle) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  // Awaited by another task: it runs at once, and the awaiter goes on with its result, at once
  // if the task ends before it first waits. Symmetric transfer would need tail calls, which the
  // page's WebAssembly may not have; a resumption nests only from a task's end to its awaiter,
  // never across a wait, so the stack stays as deep as the tasks are.
  bool await_ready() const noexcept { return false; }
  bool await_suspend(coroutine_handle<> awaiter) {
    promise_type& promise = handle_.promise();
    promise.awaiter = awaiter;
    promise.starting = true;
    handle_.resume();
    promise.starting = false;
    return !handle_.done();
  }
  T await_resume() { return handle_.promise().take(); }

  // For the one who drives the outermost task: runs it until it first waits or ends.
  void start() { handle_.resume(); }
  bool done() const { return !handle_ || handle_.done(); }
  // Once done: its result, or what it failed with, thrown again.
  T result() { return handle_.promise().take(); }
  // Ends the task, wherever it is waiting.
  void reset() noexcept {
    if (handle_) std::exchange(handle_, {}).destroy();
  }

 private:
  Handle handle_;
};

namespace task_detail {

template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(coroutine_handle<Promise<void>>::from_promise(*this));
}

}  // namespace task_detail

}  // namespace kerbwise
