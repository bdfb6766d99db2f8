#include "big_stack.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>

namespace {

struct job {
  const std::function<int()>* work;
  int result = 0;
  std::exception_ptr error;
};

void* run_job(void* arg) {
  job* j = static_cast<job*>(arg);
  try {
    j->result = (*j->work)();
  } catch (...) {
    j->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

int run_on_big_stack(const std::function<int()>& work, std::size_t stack_bytes) {
  job j{&work, 0, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, run_job, &j);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // Could not reserve the stack: run here rather than not at all.
    return work();
  }
  pthread_join(thread, nullptr);
  if (j.error) std::rethrow_exception(j.error);
  return j.result;
}
