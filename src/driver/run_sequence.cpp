#include "run_sequence.h"

#include "b_automaton.h"
#include "big_stack.h"
#include "fsmfuse.h"
#include "parse_blif.h"

namespace {

// What a run builds lives until the process ends, but for the two machines
// read, which go as soon as the composite has taken what it needs of them;
// kept here so that it stays reachable (and is not taken for a leak) after
// the work thread.
struct run_models {
  class_blif_parser* reader = nullptr;
  blifFlexLexer* scanner = nullptr;
  b_automaton* first = nullptr;
  b_autom_dec* first_declarations = nullptr;  // own the first machine's network
  b_automaton* second = nullptr;
  b_autom_dec* second_declarations = nullptr;
  b_automaton* composite = nullptr;
};
run_models models;

void (*free_memory_release)() = nullptr;

// A machine read is released with its declarations, which own its network
// and manager; the machine holds handles into that manager, so it goes first.
void release_read_machine(b_automaton* machine) {
  const bool first = machine == models.first;
  b_automaton*& automaton = first ? models.first : models.second;
  b_autom_dec*& declarations = first ? models.first_declarations : models.second_declarations;
  if (models.reader->automaton == automaton) models.reader->automaton = nullptr;
  if (models.reader->declarations == declarations) models.reader->declarations = nullptr;
  delete automaton;
  automaton = nullptr;
  delete declarations;
  declarations = nullptr;
  if (free_memory_release) free_memory_release();
}

}  // namespace

void set_free_memory_release(void (*release)()) { free_memory_release = release; }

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
    models.first_declarations = models.reader->declarations;
    // The machine is read: nothing looks its names up any more.
    models.first_declarations->Release_signal_lookup();

    models.scanner->yyrestart(&request.input2);
    models.reader->preparse(request.input2_name.c_str());
    if (models.reader->parse(request.log, 1) != 0) {
      unparsed = request.input2_name;
      return 1;
    }
    models.second = models.reader->automaton;
    models.second_declarations = models.reader->declarations;
    models.second_declarations->Release_signal_lookup();

    // Only the composite is written: the parts' equations are released as
    // they are translated, and each part once the composite is done with it,
    // so that the first one's memory serves the translation of the second.
    models.composite =
        merge(models.first, models.second, merge_parts::emptied, release_read_machine);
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
