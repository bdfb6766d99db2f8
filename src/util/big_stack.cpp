#include "big_stack.h"

#include <sys/resource.h>

#include <algorithm>
#include <utility>

#include "atomic_file.h"

std::size_t big_stack_bytes() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return default_big_stack_bytes;
  const std::size_t floor = std::size_t(8) << 20;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 16), floor,
                                 default_big_stack_bytes);
}

void* big_stack_thread::run(void* self) {
  auto* t = static_cast<big_stack_thread*>(self);
  // A stack overflow here still removes the temporary files.
  signal_stack_for_this_thread();
  try {
    t->result_ = t->work_();
  } catch (...) {
    t->error_ = std::current_exception();
  }
  return nullptr;
}

bool big_stack_thread::start(std::function<int()> work, std::size_t stack_bytes) {
  if (started_) return false;
  work_ = std::move(work);
  result_ = 0;
  error_ = nullptr;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  started_ = pthread_create(&thread_, &attr, run, this) == 0;
  pthread_attr_destroy(&attr);
  return started_;
}

int big_stack_thread::join() {
  if (!started_) return 0;
  pthread_join(thread_, nullptr);
  started_ = false;
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  return result_;
}

big_stack_thread::~big_stack_thread() {
  if (started_) {
    pthread_join(thread_, nullptr);
    started_ = false;
  }
}

int run_on_big_stack(const std::function<int()>& work, std::size_t stack_bytes) {
  big_stack_thread thread;
  // Could not reserve the stack: run here rather than not at all.
  if (!thread.start(work, stack_bytes)) return work();
  return thread.join();
}
