// Equation network: equations that define variables of one BDD manager by
// functions over the same manager, with their dependencies in both
// directions, the walks run when an equation changes, the debug texts and the
// BLIF output of all equations.
//
// A network keeps at most one equation per variable, in a table indexed by
// variable index, and for every variable the set of equations that use it.
// Circuit variables are declared through the network so that its tables grow
// with the manager.
#ifndef FSMFUSE_NETWORK_BDDEXPRESSION_H
#define FSMFUSE_NETWORK_BDDEXPRESSION_H

#include <list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "bddpp.h"
#include "int_set.h"
#include "optional_text.h"

class Bddexpressionwood;

// One equation: the variable `bdd_var` is defined as the function `bdd_exp`.
// An equation built with a network enters it during construction and belongs
// to it from then on.
class Bddexpression {
 public:
  // (The members are ordered so that the ints pack together: a composite
  // holds one equation per signal.)
  Bddexpressionwood* wood;  // null for a detached equation
  // The defined variable's name unless given; the manager's own string when
  // it is that name.
  optional_text name;
  bdd bdd_var;              // left member: positive literal; null when detached
  bdd bdd_exp;              // right member; null when detached
  optional_text exp_def;    // text of an abstract equation's definition
  // Indexes of the variables `bdd_exp` depends on. The memo of the walks
  // follows the changes made through the network's operations (entries,
  // setBddExp, internal_build_dependances); a direct write is seen by the
  // public walks, which start afresh, but not by setBddExp's.
  int_set from_vars;
  int abstraction;          // non-zero: `from_vars` is not derived from `bdd_exp`
  int weight;               // weight in the critical-path walks; 1 at construction
  int early_date;
  int user_type;            // user's tag; the automaton marks next states and outputs

  // `var` = `exp` named `name`, entered into `wood` (when not null). The late
  // date is stored after the equation is entered.
  Bddexpression(std::string name, Bddexpressionwood* wood, bdd var, bdd exp,
                long early_date, long late_date);
  // The same, named after the variable.
  Bddexpression(Bddexpressionwood* wood, bdd var, bdd exp, long early_date,
                long late_date);

  // Recomputes `from_vars` from `bdd_exp` (unless abstract).
  void internal_build_dependances();
  // Extends the network's tables to the manager, then recomputes `from_vars`.
  void build_normal_dependances();
  void setUserType(int t);

  // Replaces the right member and keeps the dependency relation in both
  // directions; then runs the critical-path walks, which end the program on
  // a signal that depends on itself.
  void setBddExp(bdd e);

  // Writes the equation as BLIF covers: one multiplexer per diagram node not
  // written yet (signals `prefix`_node_id), then a buffer or inverter of the
  // root onto the defined variable; a plain variable becomes a direct buffer.
  void put_blif(std::ostream& os, const std::string& prefix);

 private:
  // internal_build_dependances without telling the network; true when
  // `from_vars` changed.
  bool recompute_from_vars();
  // The rest of both constructors: enters `var` = `exp` into the network,
  // then stores the late date.
  void enter(const bdd& var, const bdd& exp, long late_date);
  // put_blif once the network has settled the stem of the node signals,
  // gathering the text in the caller's sink.
  void write_blif(text_sink& out, const std::string& node_prefix);
  friend class Bddexpressionwood;
};

// A set of signals that depend on each other through their equations (a
// strongly connected part of the dependency relation that holds a cycle).
struct signal_loop {
  // One cycle of it: its signal of lowest variable index first, then each
  // signal followed by one it reads, as few as possible; the last one reads
  // the first. A signal that reads itself is a cycle of one.
  std::vector<int> cycle;
  int size = 0;  // signals in the whole set
};

class Bddexpressionwood;

// Called, when set, at the end of the report of a self-dependent signal,
// before the run ends: `cycle` is the cycle of signals that the walk went
// round when it found one (each followed by one it reads), else a cycle of
// the network through the signal.
using self_dependence_note = void (*)(const Bddexpressionwood& network,
                                      const std::vector<int>& cycle);
// Installs `note` (null: none). Returns the previous one.
self_dependence_note set_self_dependence_note(self_dependence_note note);

// The report of a self-dependent signal shows the network; past this many
// bytes of report, the rest is left out and a line says how much.
constexpr std::size_t self_dependence_report_bound = std::size_t(1) << 20;

// The equations of one circuit over one manager.
class Bddexpressionwood {
 public:
  int shared_manager;        // 0: the network owns (and releases) its manager
  bddpp_manager* manager;
  int_set expression_ids;    // indexes of the variables that have an equation
  int nb_bdd_vars;           // manager variables the tables cover
  int length;                // allocated length of the tables: a power of two
  std::unique_ptr<Bddexpression*[]> exp_table;  // equation by variable index
  // Users of each variable; like `from_vars`, followed by the memo of the
  // walks when changed through the network's operations.
  std::unique_ptr<int_set[]> to_vars;
  std::unique_ptr<int[]> late_dates;            // late date by variable index
  int nb_level;              // the highest date entered so far

  // A network covering the variables `manager` has now.
  explicit Bddexpressionwood(bddpp_manager* manager);
  ~Bddexpressionwood();
  Bddexpressionwood(const Bddexpressionwood&) = delete;
  Bddexpressionwood& operator=(const Bddexpressionwood&) = delete;

  // Makes room for `count` variables in all (tables and manager), for a
  // caller that is about to declare them: they then need no regrowth.
  void Reserve_vars(long count);
  // Declares a variable at the end of the manager's order and extends the
  // tables; returns its positive literal.
  bdd New_var_last(const std::string& name);
  // A name no variable bears yet (see bddpp_manager::New_distinct_var_last).
  bdd New_distinct_var_last(std::string&& name);
  // Extends the tables to every variable the manager has.
  void update_bdd_vars();
  // Enters `e` at the index of its variable, displacing (not releasing) any
  // equation already there.
  void learn_expression(Bddexpression* e);

  // Hands every equation, by increasing variable index, to `use` and then
  // releases it, so that a caller moving the equations elsewhere never holds
  // both copies. The network is left without equations; its variables, its
  // manager and the lengths of its tables stay.
  template <class Use>
  void Drain_equations(Use use) {
    Release_users();
    for (int index : expression_ids) {
      use(static_cast<const Bddexpression*>(exp_table[index]));
      delete exp_table[index];
      exp_table[index] = nullptr;
    }
    forget_equations();
  }

  // Gives back the users lists, the equations' dependency sets and the
  // walks' memo, for a network whose equations are about to be drained
  // (which leaves the lists empty and takes the equations away): a network
  // drained into another is then not at its largest beside it. Nothing is
  // walked again until the equations are gone: a walk would find no users
  // and no dependencies.
  void Release_users();

  // The n-th equation by increasing variable index (n from 0); null with a
  // diagnostic when there is none.
  Bddexpression* exp(int n);
  int exp_number() const;
  int Nb_bdd_vars() const;
  Bddexpression** Exp_table();

  // `weight` plus the heaviest path through the users of `index`.
  long down_critical_path(long index, long depth, long weight);
  // `weight` plus the heaviest path through the dependencies of `index`.
  long up_critical_path(long index, long depth, long weight);
  // Substitutes the equation of `index` into all its users.
  void useless_local(long index);

  // Every set of signals that depend on each other, by increasing index of
  // their first signal. Time and memory linear in the equations and their
  // dependencies; no recursion, whatever the depth of the circuit.
  std::vector<signal_loop> signal_loops() const;

  // Indexes of the equations by ascending early date, then index.
  std::list<int> earliest_sort() const;
  // The same in an array: the writer's order, without a node per equation.
  std::vector<int> earliest_order() const;
  // Indexes of the equations by descending late date, then index.
  std::list<int> latest_sort() const;
  void stat(std::ostream& os) const;

  // Writes every equation in earliest-date order, each followed by an empty
  // line; diagram nodes shared by several equations are written once.
  void Put_blif(std::ostream& os, const std::string& prefix);
  // The same text gathered in `out`, for a writer that gathers the whole
  // file in one sink (the automaton's BLIF writer).
  void Put_blif(text_sink& out, const std::string& prefix);

  // The stem of the intermediate signal names for this network: `prefix`
  // itself, unless a signal of the network is already named `prefix`_digits;
  // then the first of `prefix`0, `prefix`1, ... that no signal name clashes
  // with.
  std::string blif_node_prefix(const std::string& prefix) const;

 private:
  struct walk_memo;
  std::unique_ptr<walk_memo> memo_;        // scratch of the memoised walks
  std::vector<int> rank_cache_;            // expression_ids in order, for exp(n)
  // Whether `to_vars` lists, for every variable, exactly the equations of
  // the table that read it, so that a change can be followed through it and
  // through `from_vars` to everything it affects. Some paths cannot keep
  // that (see where it is cleared); from then on the walks' memo is rebuilt
  // for every change.
  bool users_faithful_ = true;
  // The cycle of signals the current upward walk went round, once it went
  // deeper than the number of variables; for the report of a
  // self-dependence.
  std::vector<int> walked_cycle_;

  int allocated_ = 0;  // entries of the three tables: `length`, or fewer when reserved
  void grow_tables(long wanted, bool exact = false);
  void forget_equations();
  void clear_entries(int from, int to);
  Bddexpression* equation_at(long index) const;
  walk_memo& memo();
  long up_walk(long index, long depth, long weight, bool fresh);
  long down_walk(long index, long depth, long weight, bool fresh);
  void forget_up_from(long index);
  void forget_down_from(long index);
  void stop_trusting_users();
  bool holds(const Bddexpression* e) const;
  bool up_prunable(long index, long depth);
  template <bool down>
  void compute_chain_lengths(int index);
  bool compute_quiet_cone(long index);
  [[noreturn]] void report_self_dependence(long index, const Bddexpression& e);
  friend class Bddexpression;
};

// One-line text of an equation, without a line end.
std::ostream& operator<<(std::ostream& os, const Bddexpression& e);
// Statistics, then one line per variable of the network.
std::ostream& operator<<(std::ostream& os, const Bddexpressionwood& w);

#endif
