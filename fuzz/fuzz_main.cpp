// The fuzzers' own main: libFuzzer's loop runs on one thread with a large
// stack (reading and merging recurse once per BDD level, and hostile inputs
// are deep), so that each input runs where it is given, with no thread hop.
#include <cstddef>
#include <cstdint>

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include "big_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerRunDriver(int* argc, char*** argv,
                                   int (*test_one)(const std::uint8_t*, std::size_t));

int main(int argc, char** argv) {
  // Every input builds and frees a few managers. Left to itself the
  // allocator hands their memory back to the system after each one and takes
  // it again for the next: on a thread's arena that is a madvise and a TLB
  // flush per input, and page faults after it, more than the work itself.
  // Memory freed stays with the process instead.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  // The input timeout is an alarm signal that libFuzzer only acts on in the
  // thread that runs the inputs: the main thread, which only waits, must not
  // take it (it would be dropped there, and a slow input would run on).
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  return run_on_big_stack([&] {
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    return LLVMFuzzerRunDriver(&argc, &argv, LLVMFuzzerTestOneInput);
  });
}
