// Reading both machines, merging them and writing the result.
#ifndef FSMFUSE_DRIVER_RUN_SEQUENCE_H
#define FSMFUSE_DRIVER_RUN_SEQUENCE_H

#include "run_request.h"

// Returns the exit status of the run: 0 only when both files were read, the
// merge is complete and the output and the whole log are on disk. Any other
// end shows why (a message naming the file and the system's reason for a
// write error, "out of memory while ..." when memory ran out) and leaves the
// output as it was before the run.
[[nodiscard]] int run_sequence(run_request& request);

// Called after a machine read has been released, to hand the memory it
// freed back to the system: its pages would otherwise stay counted to the
// process while the composite grows elsewhere. The program sets it for the
// allocator it is linked with; unset (the default), nothing is called.
void set_free_memory_release(void (*release)());

#endif
