// Running deep recursions safely.
//
// The engines recurse once per variable level of a diagram and once per
// level of signal dependencies; real circuits and hostile inputs reach depths
// of hundreds of thousands. Rather than rely on the 8 MB main stack, such work
// runs on a thread whose stack is reserved large (address space only: pages
// are committed as they are touched).
#ifndef FSMFUSE_UTIL_BIG_STACK_H
#define FSMFUSE_UTIL_BIG_STACK_H

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>

constexpr std::size_t default_big_stack_bytes = std::size_t(1) << 30;  // 1 GiB

// The stack reserved for such a thread: 1 GiB, but under a limit on the
// address space (ulimit -v) a sixteenth of the limit, at least 8 MiB (the
// main thread's): the reservation counts against the limit as memory used,
// and a run given more memory must never have less left for its data than
// with less. What is left grows with the limit.
std::size_t big_stack_bytes();

// Runs `work` to completion on a thread with a stack of `stack_bytes` and
// returns its result. Exceptions thrown by `work` are rethrown here.
int run_on_big_stack(const std::function<int()>& work, std::size_t stack_bytes = big_stack_bytes());

// Work on a thread with a large stack, beside the caller's until join().
class big_stack_thread {
 public:
  big_stack_thread() = default;
  big_stack_thread(const big_stack_thread&) = delete;
  big_stack_thread& operator=(const big_stack_thread&) = delete;
  // Waits for work still running (its result and exception are dropped).
  ~big_stack_thread();

  // Starts `work`; false (and nothing runs) when no thread could be made.
  [[nodiscard]] bool start(std::function<int()> work, std::size_t stack_bytes = big_stack_bytes());
  // Whether work was started and not joined yet.
  bool joinable() const { return started_; }
  // Waits for the work to end; returns its result or rethrows its exception.
  int join();

 private:
  static void* run(void* self);
  std::function<int()> work_;
  int result_ = 0;
  std::exception_ptr error_;
  pthread_t thread_{};
  bool started_ = false;
};

#endif
