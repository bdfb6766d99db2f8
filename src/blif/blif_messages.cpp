#include "blif_messages.h"

#include "blif_directives.h"
#include "parse_blif.tab.hpp"

#include <cstddef>
#include <vector>

namespace {

struct message_entry {
  blif_message id;
  const char* text;
};

// Every message of the reader, by id.
constexpr message_entry messages[] = {
    {blif_message::refused_directive,
     "%1 %2, which fsmfuse cannot merge (it merges flat machines made of .names and .latch"
     " lines): %3"},
    {blif_message::skipped_directive,
     "warning: skipped the %1 line, and any other timing or attribute line (.attr, .param,"
     " .cname, .area, .delay, .wire and the input and output timing lines): they change"
     " nothing in the machine's function"},
    {blif_message::latch_names_unknown_signals,
     "the latch line of \"%1\" does not name signals of the model"},
    {blif_message::latch_output_driven_twice,
     "\"%1\" is the output of two .latch lines; a signal has one driver"},
    {blif_message::latch_output_without_state, "latch output \"%1\" has no state variable"},
    {blif_message::clock_not_an_input,
     "the clock \"%1\" of latch \"%2\" is not an input of the model; a clock is one of the"
     " model's inputs (list it on the .inputs line)"},
    {blif_message::latches_clocked_differently,
     "latch \"%1\" %2 but latch \"%3\" (line %4) %5; the latches of a machine share one"
     " clock: all name the same type and clock, or none names any"},
    {blif_message::cover_name_unknown,
     "the cover of \"%1\" uses \"%2\", which is not a signal of the model"},
    {blif_message::cover_names_split,
     "the names of the cover of \"%1\" hold characters that cannot be part of a signal name"},
    {blif_message::cover_drives_an_input,
     "a cover defines \"%1\", an input of the model; a signal has one driver"},
    {blif_message::cover_drives_a_latch_output,
     "a cover defines \"%1\", the output of a latch; a signal has one driver"},
    {blif_message::cover_drives_a_driven_signal,
     "a second cover defines \"%1\"; a signal has one driver"},
    {blif_message::cover_mixes_on_and_off_set,
     "the cover of \"%1\" mixes off-set rows (output 0) with on-set rows (output 1, '-' or"
     " none); a cover lists either the on-set or the off-set"},
    {blif_message::instance_unknown_model,
     "the .subckt line instantiates \"%1\", which is neither a model of this file nor a"
     " gate-level cell of Yosys that fsmfuse reads: add its .model to the file, or flatten the"
     " design to .names and .latch lines (in Yosys, \"flatten\" before \"write_blif\")"},
    {blif_message::instance_latch_cell,
     "\"%1\" is a level-sensitive latch, which a synchronous machine cannot hold: in Yosys,"
     " \"clk2fflogic\" before \"write_blif\" turns latches into logic on one global clock"},
    {blif_message::instance_without_model,
     "a .subckt line names the model it instantiates, then PIN=SIGNAL for each pin"},
    {blif_message::instance_pin_malformed, "\"%1\" on the .subckt line is not PIN=SIGNAL"},
    {blif_message::instance_pin_unknown, "\"%2\" has no pin \"%1\" (its pins: %3)"},
    {blif_message::instance_pin_twice, "the .subckt line connects the pin \"%1\" twice"},
    {blif_message::instance_pin_missing, "the %1 cell leaves its input %2 unconnected"},
    {blif_message::model_instantiates_itself,
     "model \"%1\" instantiates itself, directly or through other models; a hierarchy must"
     " end"},
    {blif_message::model_defined_twice,
     "a second model \"%1\" (the first is on line %2); each model of a file has a name of its"
     " own"},
    {blif_message::model_unused,
     "warning: model \"%1\" is instantiated by no model and is not read: the machine is the"
     " top model \"%2\", the first of the file that no model instantiates"},
    {blif_message::no_top_model,
     "every model of the file is instantiated by another: no model is the top"},
    {blif_message::conn_malformed,
     "a .conn line names two signals, the driver then the one it drives (\".conn a b\")"},
    {blif_message::flip_flops_clocked_differently,
     "the flip-flop \"%1\" (%2) is clocked by %3 but \"%4\" (line %5) by %6; a machine runs"
     " on one edge of one clock: in Yosys, \"clk2fflogic\" before \"write_blif\" makes of a design"
     " with several clocks, or both edges of one, one machine on one global clock"},
    {blif_message::flip_flop_clock_not_an_input,
     "the clock \"%1\" of the flip-flop \"%2\" (%3) is not an input of the model; a clock is"
     " one of the model's inputs: in Yosys, \"clk2fflogic\" before \"write_blif\" samples a"
     " clock made by logic as data, on one global clock"},
    {blif_message::hierarchy_too_large,
     "the hierarchy of this model, made flat, passes %1 MiB of text: fsmfuse does not read it"
     " (Yosys's \"flatten\" makes it flat, if it must be)"},
    {blif_message::asynchronous_flip_flop,
     "warning: the flip-flop \"%1\" (%2) %3 asynchronously, which a synchronous machine"
     " cannot: it is read as Yosys's \"async2sync\" rewrites it, and so is every such"
     " flip-flop of this file (while its %4 is active the output shows the value it gives,"
     " which the register takes at the next clock edge); the merged machine is a synchronous"
     " approximation of the design"},
};

const char* const flatten_advice =
    "flatten the design to .names and .latch lines: in Yosys, run \"flatten; dfflegalize"
    " -cell $_DFF_P_ 01\" before \"write_blif\"; or, when every model it instantiates is in"
    " the file, read it with ABC and write it again (\"read_blif\", \"strash\", \"write_blif\")";

}  // namespace

std::string blif_message_text(blif_message id, std::initializer_list<std::string_view> args) {
  const char* text = "";
  for (const message_entry& m : messages)
    if (m.id == id) text = m.text;
  const std::vector<std::string_view> given(args);
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      const std::size_t k = static_cast<std::size_t>(p[1] - '1');
      if (k < given.size()) out += given[k];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

blif_refusal blif_refusal_of(std::string_view directive) {
  const blif_directive* d = blif_directive_of(directive);
  if (!d || !d->what) return {"cannot be merged", flatten_advice};
  blif_refusal refusal{d->what, d->instead ? d->instead : flatten_advice};
  // A second model: its own file, or the design flattened.
  if (d->token == TOKEN_model)
    refusal.instead = "give each machine a file of its own, or " + std::string(flatten_advice);
  return refusal;
}
