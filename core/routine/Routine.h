#pragma once
// Frame routines: C++20 coroutines run by the engine's scheduler.
//
//   Routine Countdown() {
//     co_await Wait::Seconds(0.5f);
//     co_await Wait::NextFrame();
//     co_await Wait::PhysicsStep();
//     co_await Wait::EndOfFrame();
//     co_await OtherRoutine();   // runs inline until it returns
//   }
//
// A routine is started with Component::StartRoutine, which runs it at once
// up to its first wait, on the scheduler of the component's own engine; it
// waits and resumes there only. Where each wait resumes within a frame is
// set by Engine::RunFrame. Waits can only be awaited inside a Routine.

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "core/routine/Coroutine.h"

class RoutineScheduler;

class Routine {
 public:
  struct promise_type {
    corons::coroutine_handle<promise_type> continuation;  // the routine awaiting this one
    std::exception_ptr error;
    // The scheduler running this routine: set when it is started, and
    // handed down to each routine it awaits.
    RoutineScheduler* scheduler = nullptr;
    Routine get_return_object() {
      return Routine(corons::coroutine_handle<promise_type>::from_promise(*this));
    }
    corons::suspend_always initial_suspend() noexcept { return {}; }
    // A finished routine suspends and hands control back to whoever
    // resumed it; the scheduler then resumes the routine awaiting it. (No
    // symmetric transfer: the browser build has no tail calls.)
    corons::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = corons::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }

  Handle Release() { return std::exchange(h_, {}); }
  bool Valid() const { return bool(h_); }

  // Awaiting a routine runs it inline; the awaiting routine resumes when it
  // returns. An error that ended it is thrown on in the awaiting routine,
  // whether it came before the first wait or after.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  bool await_suspend(corons::coroutine_handle<promise_type> parent) noexcept;
  void await_resume() const {
    if (h_ && h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;
};

namespace Wait {
enum class Kind : uint8_t { None, NextFrame, Seconds, PhysicsStep, EndOfFrame };

struct Awaiter {
  Kind kind;
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  // Tells the scheduler that runs the awaiting routine what it waits for.
  void await_suspend(corons::coroutine_handle<Routine::promise_type> h) const noexcept;
  void await_resume() const noexcept {}
};

// The next frame, after the frame hooks.
inline Awaiter NextFrame() { return {Kind::NextFrame}; }
// After at least `s` seconds of game time, in a later frame, after the
// frame hooks. A negative or non-finite wait resumes at the next frame.
inline Awaiter Seconds(float s) { return {Kind::Seconds, s}; }
// After the next fixed physics step and its contact hooks.
inline Awaiter PhysicsStep() { return {Kind::PhysicsStep}; }
// At the end of this frame, after rendering, before deferred destruction.
inline Awaiter EndOfFrame() { return {Kind::EndOfFrame}; }
}  // namespace Wait

// The handle of a started routine. A default handle is none ("not
// running"). It stays set after the routine ends; Running() tells.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  bool IsNone() const { return id_ == 0; }
  explicit operator bool() const { return id_ != 0; }
  friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
    return a.id_ == b.id_ && a.scheduler_ == b.scheduler_;
  }
  // True while the routine has neither ended nor been stopped (false once
  // its scheduler has gone with its engine).
  bool Running() const;
  // Ends the routine at once (its frame is freed when it is not the one
  // running) and makes this handle none.
  void Stop();

 private:
  friend class RoutineScheduler;
  RoutineHandle(RoutineScheduler* scheduler, std::weak_ptr<const char> life, uint64_t id)
      : scheduler_(scheduler), life_(std::move(life)), id_(id) {}
  // The scheduler that started it, or nullptr once that has been deleted.
  RoutineScheduler* Scheduler() const { return life_.expired() ? nullptr : scheduler_; }
  RoutineScheduler* scheduler_ = nullptr;
  std::weak_ptr<const char> life_;  // the scheduler's life token
  uint64_t id_ = 0;
};
