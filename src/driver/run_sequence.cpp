#include "run_sequence.h"

#include "b_automaton.h"
#include "big_stack.h"
#include "fsmfuse.h"
#include "parse_blif.h"

namespace {

// Everything a run builds lives until the process ends; kept here so that
// it stays reachable (and is not taken for a leak) after the work thread.
struct run_models {
  class_blif_parser* reader = nullptr;
  blifFlexLexer* scanner = nullptr;
  b_automaton* first = nullptr;
  b_automaton* second = nullptr;
  b_automaton* composite = nullptr;
};
run_models models;

}  // namespace

int run_sequence(run_request& request) {
  std::string unparsed;  // the input that did not parse, if any

  // Reading, merging and writing recurse as deep as the circuits are, so
  // they run on a thread with a large stack; the message box is shown from
  // here, after it.
  run_on_big_stack([&]() -> int {
    models.reader = new class_blif_parser();
    models.scanner = new blifFlexLexer(&request.input1, &request.log);
    models.reader->scanner = models.scanner;

    models.reader->preparse(request.input1_name.c_str());
    models.scanner->yyrestart(&request.input1);
    if (models.reader->parse(request.log, 1) != 0) {
      unparsed = request.input1_name;
      return 1;
    }
    models.first = models.reader->automaton;

    models.scanner->yyrestart(&request.input2);
    models.reader->preparse(request.input2_name.c_str());
    if (models.reader->parse(request.log, 1) != 0) {
      unparsed = request.input2_name;
      return 1;
    }
    models.second = models.reader->automaton;

    // Only the composite is written: the parts' equations are released as
    // they are translated.
    models.composite = merge(models.first, models.second, merge_parts::emptied);
    models.composite->BLIF_put(request.output.stream(), request.level, request.model_name);
    return 0;
  });

  request.input1.close();
  request.input2.close();
  request.log.close();

  // A file that does not parse is a failed run: nothing is written and the
  // status says so.
  if (!unparsed.empty()) {
    request.output.discard();
    const std::string text = "parsing error in file " + unparsed;
    fl_show_Smessages(text.c_str());
    return 1;
  }
  if (!request.output.commit()) {
    const std::string text =
        "cannot write output file " + request.output.final_path() + ": " + request.output.error();
    fl_show_Smessages(text.c_str());
    return 1;
  }
  return 0;
}
