#pragma once

#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"
#include "platform/tasks/TaskWait.h"

namespace tumble {

// A resumable task: a C++20 coroutine that awaits Seconds(s), NextFrame(),
// NextFixedStep() or Done(transfer). Start it with Component::StartTask; it resumes on
// the main thread only, from the scene's task scheduler.
class Task {
 public:
  struct promise_type {
    TaskWait wait;
    std::exception_ptr error;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    // Lazy start: StartTask runs the first part at once, under the component's guard.
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  // Hands the coroutine over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  Handle handle_;
};

// What a task waits for. Each awaiter records its wait in the promise and suspends.
// Constructors, not aggregates, so that `Seconds(0.3f)` compiles with the web build's
// compiler too (clang 14 has no parenthesised aggregate initialisation).
struct Seconds {
  explicit Seconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().wait = TaskWait::ForSeconds(seconds); }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().wait = TaskWait::ForFrame(); }
  void await_resume() const noexcept {}
};

struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle h) const noexcept { h.promise().wait = TaskWait::ForFixedStep(); }
  void await_resume() const noexcept {}
};

struct Done {
  explicit Done(const Transfer& t) : transfer(t) {}
  const Transfer& transfer;
  bool await_ready() const noexcept { return transfer.IsDone(); }
  void await_suspend(Task::Handle h) const noexcept { h.promise().wait = TaskWait::ForTransfer(transfer); }
  void await_resume() const noexcept {}
};

}  // namespace tumble
