// The automaton: synchronous machines over Boolean signals, their
// composition through connectors, the merge of two machines by signal name
// and the BLIF writer.
//
// Inside the manager of an automaton the variables come in five consecutive
// blocks, each in the order of its name array: with S states, I inputs,
// O outputs and L locals,
//
//   states       0 .. S-1
//   next states  S .. 2S-1        (next state of state i is S+i)
//   inputs       2S .. 2S+I-1
//   outputs      2S+I .. 2S+I+O-1
//   locals       2S+I+O .. 2S+I+O+L-1
//
// The network's equation table is indexed by variable index, so everything
// below relies on this layout holding exactly: every entry of every block has
// a variable of its own. A BLIF model may name one signal in two groups (a
// registered output, a latch fed by an input or by another latch, two latches
// fed by one signal); see b_autom_dec for how such a model keeps the layout.
#ifndef FSMFUSE_AUTOMATON_B_AUTOMATON_H
#define FSMFUSE_AUTOMATON_B_AUTOMATON_H

#include <cstdint>
#include <functional>
#include <list>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Bddexpression.h"
#include "bdd_translate.h"
#include "bddpp.h"
#include "open_addressing.h"

// ---------------------------------------------------------------------------
// The declarations of a model: its five groups of signal names and the
// manager and network on which one variable per name is declared. Created by
// the BLIF preparser once it knows every signal of the model.
//
// Names that appear in more than one group. The five blocks still get one
// variable each per entry. Inputs and outputs keep their BLIF names (they are
// the model's interface); a state, next-state or local entry whose name is
// already taken is given an internal name (the BLIF name, "@" and its role,
// plus a number if needed) that no signal of the model bears. The entry that
// keeps the BLIF name is the one the reader's covers address by name; every
// other entry of that signal is defined by a copy equation of the signal's
// driver (the input, the latch, or the cover). A latch whose output is also
// named as an input keeps both signals apart (two drivers cannot be joined).
class b_autom_dec {
 public:
  std::string* state_names;       // S latch outputs, in latch order; null when S is 0
  std::string* next_state_names;  // S latch inputs; entry i belongs to state i
  std::string* input_names;       // I inputs, sorted
  std::string* output_names;      // O outputs, sorted
  std::string* local_names;       // L locals, sorted
  int nb_state;                   // S
  int nb_input;                   // I
  int nb_output;                  // O
  int nb_local;                   // L
  Bddexpressionwood* wood;        // created with its own new manager

  // Ends the process with status 1 when the two lists differ in length.
  b_autom_dec(const std::list<std::string>& states, const std::list<std::string>& next_states,
              const std::set<std::string>& inputs, const std::set<std::string>& outputs,
              const std::set<std::string>& locals);
  // The same, taking the names over: `inputs`, `outputs` and `locals` must be
  // sorted byte-wise and free of repeats, as ordered sets give them.
  struct sorted_names {};
  b_autom_dec(sorted_names, std::vector<std::string>&& states, std::vector<std::string>&& next_states,
              std::vector<std::string>&& inputs, std::vector<std::string>&& outputs,
              std::vector<std::string>&& locals);
  // A run never releases its models; this is for callers that do (tests).
  // Releases the name arrays and the network with its manager, which the
  // automata built from these declarations share: release those first.
  ~b_autom_dec();
  b_autom_dec(const b_autom_dec&) = delete;
  b_autom_dec& operator=(const b_autom_dec&) = delete;

  bddpp_manager* manager_associe();
  Bddexpressionwood* wood_associee();
  // The variable index of `name`. For a latch output this is its position in
  // the state block (where its initial value belongs), even when the name
  // also denotes an output; -1 for an unknown name.
  long ident_associe(const std::string& name);

  // The entries of one of the model's signal names: the variable that keeps
  // the name (the one the reader's covers address) and the first entry
  // declared for it, which is its state position when the signal is a latch
  // output (first < S).
  struct signal_entries {
    int variable;  // ints, as variable counts are: the table holds one per name
    int first;
  };
  // Null when no entry of these declarations bears `name` as its BLIF name.
  const signal_entries* signal_of(std::string_view name) const;
  // Drops the table behind signal_of, for a caller done with looking names
  // up (a run, once the model is read: what follows works on variables).
  // Afterwards signal_of answers null, and ident_associe answers from the
  // manager's names alone (a latch output that is also an output then gives
  // its output's index).
  void Release_signal_lookup() { signals_.release(); }

 private:
  // Every BLIF name, keyed by a view of the name array entry that keeps it.
  // Only the text counts, so a view may be pointed at another string of the
  // same text (when the arrays move into the manager) without rehashing.
  name_view_table<signal_entries> signals_;
  bool names_in_manager_ = false;  // the name arrays point into the manager's names
};

// ---------------------------------------------------------------------------
// One wire of a composition: output `source_output` of part `source_instance`
// drives input `target_input` of part `target_instance` (0-based positions
// in the parts array and in the parts' name arrays).
class b_automaton_connector {
 public:
  int source_instance;
  int source_output;
  int target_instance;
  int target_input;

  b_automaton_connector();  // all four fields -1
  b_automaton_connector(int source_instance, int source_output, int target_instance,
                        int target_input);
  b_automaton_connector(const b_automaton_connector& other) = default;
  b_automaton_connector& operator=(const b_automaton_connector& other);
};

// ---------------------------------------------------------------------------
// What composing leaves of the parts. `kept`: they stay whole. `emptied`:
// each part's equations are released as soon as they are translated, so
// that a run that only writes the composite never holds the parts' networks
// and the composite's at once; the parts keep their names, variables,
// manager, initial values, assertion and invariant, but no equations.
// `dropped`: emptied, and the parts' names go too as soon as the composite
// has its own (before anything is translated), where they are their
// managers' (a read machine's): a caller that only lets the parts go then
// never holds their names beside the composite's. The parts' name arrays
// are null from there on.
enum class merge_parts { kept, emptied, dropped };

// The clock of a machine's latches as its BLIF .latch lines name it: a type
// ("fe", "re", "ah", "al" or "as") and a control signal (one of the
// machine's inputs, or NIL). All latches of a machine share it; an empty
// type means they name none.
struct latch_clock {
  std::string type;
  std::string control;
  std::string origin;  // "file:line" of the latch that named it first, for messages
  bool present() const { return !type.empty(); }
  bool same_as(const latch_clock& other) const {
    return type == other.type && control == other.control;
  }
  // As messages quote it: "re clk".
  std::string quoted() const { return "\"" + type + ' ' + control + "\""; }
};

class b_automaton;
// Told of each part, once, as soon as the composition reads nothing more of
// it: after its last translation when its assertion and invariant are
// constants (a read machine's are), else when the composite is complete.
// The caller may release the part (and whatever owns its network) from
// there on, so that its memory serves the rest of the composition.
using part_done = std::function<void(b_automaton* part)>;

// How a composition treats its parts.
struct compose_params {
  merge_parts parts_after = merge_parts::kept;
  part_done done = nullptr;  // when given, told when each part may go
};

class b_automaton {
 public:
  std::string* state_names;
  std::string* next_state_names;
  std::string* input_names;
  std::string* output_names;
  std::string* local_names;
  int nb_state;
  int nb_input;
  int nb_output;
  int nb_local;
  int depth;                // 0; kept for the tools that nest automata
  Bddexpressionwood* wood;  // the equations; its manager is the automaton's
  // One per state (a composite may hold more entries): 0 or 1, 2 for a
  // latch whose initial value does not matter, 3 for one left unknown.
  int* initial_values;
  bdd assertion;            // a condition on the variables; null when absent
  bdd invariant;            // a second condition; null when absent
  // The latches' clock, written on every .latch line when present. A
  // composite runs on the clock of its parts that have one.
  latch_clock clock;

  // Where each equation of a composite comes from, by variable index: the
  // part (0 to n - 1) whose equation it is, or one of the values below.
  // Empty for an automaton built from declarations.
  static constexpr int from_no_part = -1;        // no equation
  static constexpr int from_several_parts = -2;  // parts' equations ORed
  static constexpr int from_wire = -3;           // a wire's copy equation
  std::vector<int> equation_sources;
  // The composite whose network is `network`, while the constructor below
  // builds it (equation_sources then covers the equations made so far);
  // null otherwise. For a report of a fatal error met while composing.
  static const b_automaton* being_composed(const Bddexpressionwood* network);

  // An automaton sharing the name arrays and the network of `declarations`,
  // with a copy of the first S entries of `initial_values`.
  b_automaton(b_autom_dec* declarations, const int* initial_values, bdd assertion,
              bdd invariant);

  // The composition of `n` parts, part j under the instance prefix
  // `prefixes[j]`, wired by `c` connectors (may be null when c is 0). The
  // result owns a new manager and network and refers to nothing of its parts.
  // `params` says what becomes of the parts (see compose_params).
  b_automaton(int n, b_automaton* const* parts, const std::string* prefixes, int c,
              const b_automaton_connector* connectors, const compose_params& params = {});

  // A run never releases its models; this is for callers that do (tests).
  // A composite releases everything it owns; an automaton built from
  // declarations only its initial values.
  ~b_automaton();
  b_automaton(const b_automaton&) = delete;
  b_automaton& operator=(const b_automaton&) = delete;

  bddpp_manager* manager_associe() const;

  // Marks the equations of the next states and of the outputs as kept
  // (user type 1).
  void keep_outputs_registers_equations();

  // Copies of the names; "?" and a line on standard error for a bad index.
  std::string nom_state_var(int i) const;
  std::string nom_next_state_var(int i) const;
  std::string nom_input(int i) const;
  std::string nom_output(int i) const;
  std::string nom_local(int i) const;
  // Initial value of state i; 2 and a warning for a bad index.
  int valeur_initiale_state_var(int i) const;
  // The output names in array order.
  std::list<std::string> outputs_list() const;

  // `f`, a function of this automaton's manager, rebuilt in `target` with
  // every variable of index v replaced by the target's variable of index
  // map[v] (bdd_translate). With a cache, translations are shared across
  // calls (one cache per source manager and map).
  bdd bdd_isomorphe(bddpp_manager* target, const bdd& f, const int* map,
                    bdd_isomorphe_cache* cache = nullptr) const;

  // Writes the automaton as one BLIF model named `model_name`. `level` is
  // accepted and ignored.
  void BLIF_put(std::ostream& os, int level, const std::string& model_name) const;

  // Gives back the names of a machine whose name arrays are its manager's
  // strings (see merge_parts::dropped); the arrays become null. A machine
  // with names of its own keeps them. Nothing reads its names afterwards.
  void drop_names();

 private:
  // What the destructor releases; also a composition's unwinding, which the
  // destructor does not see (a fatal error turned into an exception).
  void release_owned();
  bool owns_model_ = false;  // names and network are its own (a composite)
  bool names_in_manager_ = false;  // the name arrays point into its manager's names
};

// Why `first` and `second` cannot be merged (their clocks differ, or one's
// clock is an output of the other); empty when they can.
std::string merge_refusal(const b_automaton& first, const b_automaton& second);

// What merging `first` with `second` by name gives, read from their names
// before the merge: the outputs both declare (ORed in the merged machine), in
// the first machine's order, and whether any input of one bears the name of
// an output of the other (a wire).
struct merge_overview {
  std::vector<std::string> outputs_of_both;
  bool wired = false;
};
merge_overview overview_of_merge(const b_automaton& first, const b_automaton& second);

// Wires `first` and `second` by signal name (an input of one machine named
// like an output of the other) and composes them as "inst0" and "inst1".
// Null when either argument is null; a refused pair ends the run.
b_automaton* merge(b_automaton* first, b_automaton* second, const compose_params& params = {});

#endif
