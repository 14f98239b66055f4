#pragma once
// Cooperative routines as C++20 coroutines. A routine is started by a component, belongs to that
// component's object and ends when the object is destroyed or deactivated. Waits count game time
// (scaled by the time scale) and always last at least until the next frame.
//
//   Routine Blink(float t) {
//     co_await WaitForSeconds(t);
//     panel->SetActive(false);
//   }
//   StartCoroutine(Blink(2));
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace pt {

class Routine;

namespace detail {

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, Until, While, Flag, Child, Done };

struct WaitState {
  WaitKind kind = WaitKind::None;
  float until = 0;        // game (or unscaled) time for Seconds / RealSeconds
  int frame = 0;          // frame in which the routine suspended; resumes in a later frame
  std::function<bool()> predicate;
  const bool* flag = nullptr;  // Flag
  uint64_t child = 0;     // routine id awaited by Child
};

struct RoutinePromise;
using RoutineCoro = std::coroutine_handle<RoutinePromise>;

// Routine frames come from a small free list per size class so that starting a routine in a
// steady-state frame does not reach the heap.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* frame, std::size_t size) noexcept;

struct RoutinePromise {
  static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
  static void operator delete(void* frame, std::size_t size) noexcept { FreeRoutineFrame(frame, size); }
  WaitState wait;
  Routine get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  std::suspend_always final_suspend() noexcept {
    wait.kind = WaitKind::Done;
    return {};
  }
  void return_void() noexcept {}
  void unhandled_exception() noexcept;
  // Awaiting a nested routine: it runs as a routine of the same owner and this one waits for it.
  struct ChildAwaiter;
  ChildAwaiter await_transform(Routine&& child);
  template <typename A>
  A&& await_transform(A&& a) noexcept {
    return std::forward<A>(a);
  }
};

// Set by the scheduler while a routine body runs, so nested routines know their owner.
void* CurrentRoutineOwner();

}  // namespace detail

// The coroutine return type. Move-only; hand it to Component::StartCoroutine.
class Routine {
 public:
  using promise_type = detail::RoutinePromise;
  Routine() = default;
  explicit Routine(detail::RoutineCoro h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  detail::RoutineCoro release() { return std::exchange(handle_, {}); }
  explicit operator bool() const { return static_cast<bool>(handle_); }

 private:
  detail::RoutineCoro handle_;
};

// Identifies a started routine; 0 is "none".
struct RoutineId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
};

namespace detail {
struct SuspendWith {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(RoutineCoro h) noexcept;
  void await_resume() const noexcept {}
};
struct RoutinePromise::ChildAwaiter {
  uint64_t child = 0;
  bool await_ready() const noexcept { return child == 0; }
  void await_suspend(RoutineCoro h) noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

detail::SuspendWith NextFrame();
detail::SuspendWith WaitForSeconds(float seconds);          // game time
detail::SuspendWith WaitForSecondsRealtime(float seconds);  // unscaled time
detail::SuspendWith WaitUntil(std::function<bool()> condition);
detail::SuspendWith WaitWhile(std::function<bool()> condition);
// Until `flag` reads true, looked at once a frame as WaitUntil does, but by the scheduler alone:
// the routine is not woken to look, so a thousand routines each watching their own flag cost a
// frame almost nothing. The flag must outlive the wait.
detail::SuspendWith WaitUntilSet(const bool& flag);

}  // namespace pt
