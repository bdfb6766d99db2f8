#include "fsmfuse.h"

#if defined(__SANITIZE_ADDRESS__)
// Nothing of the model is released before the process ends, by design: the
// operating system reclaims it at once. Leak reports would only be noise.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

#if defined(FSMFUSE_WITH_JEMALLOC)
// The allocator's settings, read when it starts: back its memory with
// transparent huge pages (the model is large, allocated once and never
// released, so huge pages save most page faults and TLB misses).
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:always";
}
#endif

int main(int argc, char** argv) { return fsmfuse_main(argc, argv); }
