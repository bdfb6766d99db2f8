// Running deep recursions safely.
//
// The engines recurse once per variable level of a diagram and once per
// level of signal dependencies; real circuits and hostile inputs reach depths
// of hundreds of thousands. Rather than rely on the 8 MB main stack, such work
// runs on a thread whose stack is reserved large (address space only: pages
// are committed as they are touched).
#ifndef FSMFUSE_UTIL_BIG_STACK_H
#define FSMFUSE_UTIL_BIG_STACK_H

#include <cstddef>
#include <functional>

constexpr std::size_t default_big_stack_bytes = std::size_t(1) << 30;  // 1 GiB

// Runs `work` to completion on a thread with a stack of `stack_bytes` and
// returns its result. Exceptions thrown by `work` are rethrown here.
int run_on_big_stack(const std::function<int()>& work,
                     std::size_t stack_bytes = default_big_stack_bytes);

#endif
