#include "run_sequence.h"

#include "fsmfuse.h"

// The reader and the merge are not wired in yet: the output is left as an
// empty model frame so that the command line can be exercised end to end.
int run_sequence(run_request& request) {
  request.input1.close();
  request.input2.close();
  request.log.close();
  if (!request.output.commit()) {
    std::string text = "cannot write output file " + request.output.final_path();
    fl_show_Smessages(text.c_str());
    return 1;
  }
  return 0;
}
