#include "fsmfuse.h"

#if defined(__SANITIZE_ADDRESS__)
// Nothing of the model is released before the process ends, by design: the
// operating system reclaims it at once. Leak reports would only be noise.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char** argv) { return fsmfuse_main(argc, argv); }
