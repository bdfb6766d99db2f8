// Equations and the network's tables: construction, growth with the
// manager, entering equations, selection by rank.
#include "Bddexpression.h"
#include "diagnostics.h"
#include "fatal.h"

#include <cstdlib>
#include <iostream>
#include <utility>

#include "network_memo.h"

namespace {

// Tables double up to 2^29 entries; one more doubling would leave the range
// the 32-bit lengths and indexes are meant for.
constexpr int largest_undoubled_length = 536870911;

[[noreturn]] void variable_limit_reached(const char* who) {
  diagnostics() << "in " << who << ": Nb bdd vars reached!" << std::endl;
  diagnostics() << "program aborted ..." << std::endl;
  fatal_exit(1);
}

// A table length as an array count: never negative, and as a 32-bit
// unsigned count its byte size visibly cannot overflow (whole-program
// optimisation otherwise warns about new[]'s overflow path).
std::uint32_t table_entries(int length) { return static_cast<std::uint32_t>(length); }

bool is_null(const bdd& f) { return f.node() == nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// The network

Bddexpressionwood::Bddexpressionwood(bddpp_manager* m)
    : shared_manager(0),
      manager(m),
      nb_bdd_vars(m ? m->nb_vars : 0),
      length(1),
      nb_level(0) {
  while (length < nb_bdd_vars) {
    if (length > largest_undoubled_length) variable_limit_reached("Bddexpression");
    length *= 2;
  }
  allocated_ = length;
  const std::uint32_t entries = table_entries(allocated_);
  exp_table.reset(new Bddexpression*[entries]());
  to_vars.reset(new int_set[entries]);
  late_dates.reset(new int[entries]());
}

Bddexpressionwood::~Bddexpressionwood() {
  for (int i : expression_ids) delete exp_table[i];
  if (shared_manager == 0) delete manager;
}

bdd Bddexpressionwood::New_var_last(const std::string& name) {
  if (!manager) return bdd();
  bdd v = manager->New_var_last(name);
  update_bdd_vars();
  return v;
}

bdd Bddexpressionwood::New_distinct_var_last(std::string&& name) {
  if (!manager) return bdd();
  bdd v = manager->New_distinct_var_last(std::move(name));
  update_bdd_vars();
  return v;
}

void Bddexpressionwood::Reserve_vars(long count) {
  if (!manager) return;
  manager->Reserve_vars(count);
  grow_tables(count, true);
}

void Bddexpressionwood::update_bdd_vars() {
  if (!manager) return;
  const int a = manager->nb_vars;
  if (a <= nb_bdd_vars) return;
  grow_tables(a);
  clear_entries(nb_bdd_vars, a);
  nb_bdd_vars = a;
}

// Entries [from, to) back to a variable without equation, users or date.
void Bddexpressionwood::clear_entries(int from, int to) {
  for (int i = from; i < to; ++i) {
    exp_table[i] = nullptr;
    to_vars[i].clear();
    late_dates[i] = 0;
  }
}

// The tables' length stays a power of two, doubled until it holds `wanted`.
// Only the first nb_bdd_vars entries are ever read, so a caller that knows
// how many variables there will be (`exact`) gets tables of just that many
// entries: a composite declares all of its signals at once, and the rest of
// the power of two would be up to half the tables. Past that many, the
// tables are allocated at their length again.
void Bddexpressionwood::grow_tables(long wanted, bool exact) {
  const bool longer = wanted > length;
  if (!longer && wanted <= allocated_) return;
  int grown = length;
  while (grown < wanted) {
    if (grown > largest_undoubled_length) variable_limit_reached("Bddexpressionwood");
    grown *= 2;
  }
  const std::uint32_t entries = table_entries(exact ? static_cast<int>(wanted) : grown);
  std::unique_ptr<Bddexpression*[]> new_table(new Bddexpression*[entries]());
  std::unique_ptr<int_set[]> new_to_vars(new int_set[entries]);
  std::unique_ptr<int[]> new_late(new int[entries]());
  for (int i = 0; i < nb_bdd_vars; ++i) {
    new_table[i] = exp_table[i];
    // A dependency set that had gone stale comes back from the right
    // member when the tables grow, but the users recorded for it do not
    // follow.
    if (longer && new_table[i] && new_table[i]->recompute_from_vars()) stop_trusting_users();
    new_to_vars[i] = std::move(to_vars[i]);
    new_late[i] = late_dates[i];
  }
  exp_table = std::move(new_table);
  to_vars = std::move(new_to_vars);
  late_dates = std::move(new_late);
  length = grown;
  allocated_ = static_cast<int>(entries);
}

// After the equations were released: every table entry back to a
// variable without equation.
void Bddexpressionwood::forget_equations() {
  expression_ids.clear();
  clear_entries(0, nb_bdd_vars);
  nb_level = 0;
  rank_cache_.clear();
  memo_.reset();
  users_faithful_ = true;
}

void Bddexpressionwood::Release_users() {
  memo_.reset();
  for (int i = 0; i < allocated_; ++i) int_set().swap(to_vars[i]);
  for (int index : expression_ids)
    if (Bddexpression* e = exp_table[index]) int_set().swap(e->from_vars);
}

bool Bddexpressionwood::holds(const Bddexpression* e) const {
  // Asked quietly: a left member the manager would refuse is in no table.
  if (!manager || e->bdd_var.node() == nullptr || e->bdd_var.manager_ref() != manager)
    return false;
  return equation_at(manager->Bdd_if_index(e->bdd_var)) == e;
}

void Bddexpressionwood::learn_expression(Bddexpression* e) {
  if (!e) {
    diagnostics() << "INTERNAL ERROR in Bddexpressionwood::learn_expression():" << std::endl
                  << "no expression !!!" << std::endl
                  << std::endl;
    return;
  }
  // The left member is read in the equation's own manager. A detached
  // equation has none: it is asked of this one, where its null left member
  // is refused like any other.
  bddpp_manager* m = (e->wood && e->wood->manager) ? e->wood->manager : manager;
  long a = m ? m->Bdd_if_index(e->bdd_var) : -3;
  if (a < 0 || !m || a >= m->nb_vars) {
    diagnostics() << "INTERNAL ERROR in Bddexpressionwood::learn_expression():" << std::endl
                  << (a < 0 ? "no left member in expression"
                            : "bdd variable doesn't exist in Bdd manager")
                  << std::endl
                  << std::endl;
    return;
  }
  if (a >= nb_bdd_vars) update_bdd_vars();
  // The manager asked may be another network's, with more variables than
  // this one's tables can hold.
  if (a >= nb_bdd_vars) {
    diagnostics() << "INTERNAL ERROR in Bddexpressionwood::learn_expression():" << std::endl
                  << "bdd variable doesn't exist in Bdd manager" << std::endl
                  << std::endl;
    return;
  }
  if (exp_table[a] == e) return;
  if (Bddexpression* old = exp_table[a]) {
    for (int d : old->from_vars)
      if (d >= 0 && d < nb_bdd_vars) {
        to_vars[d].erase(static_cast<int>(a));
        forget_down_from(d);
      }
  } else {
    expression_ids.insert(static_cast<int>(a));
    rank_cache_.clear();
  }
  exp_table[a] = e;
  // An equation of another network, or one that reads variables the tables
  // do not cover yet, would not be found again through the users.
  if (e->wood != this) stop_trusting_users();
  for (int d : e->from_vars) {
    if (d >= 0 && d < nb_bdd_vars) {
      to_vars[d].insert(static_cast<int>(a));
      forget_down_from(d);
    } else {
      stop_trusting_users();
    }
  }
  forget_up_from(a);
  nb_level = std::max(nb_level, std::max(e->early_date, late_dates[a]));
}

// Callers walk exp(0) .. exp(exp_number() - 1); the ranks are kept in a
// vector so that such a loop stays linear. A negative rank is refused with
// the same diagnostic as one beyond the last equation.
Bddexpression* Bddexpressionwood::exp(int n) {
  if (n < 0 || n >= exp_number()) {
    diagnostics() << "ERROR in Bddexpressionwood::exp(): " << n << " bad number ..." << std::endl;
    diagnostics() << "possible: {";
    const char* sep = "";
    for (int i : expression_ids) {
      diagnostics() << sep << i;
      sep = ",";
    }
    diagnostics() << "}" << std::endl;
    return nullptr;
  }
  if (rank_cache_.size() != expression_ids.size())
    rank_cache_.assign(expression_ids.begin(), expression_ids.end());
  return exp_table[rank_cache_[n]];
}

int Bddexpressionwood::exp_number() const { return static_cast<int>(expression_ids.size()); }

int Bddexpressionwood::Nb_bdd_vars() const { return nb_bdd_vars; }

Bddexpression** Bddexpressionwood::Exp_table() { return exp_table.get(); }

Bddexpression* Bddexpressionwood::equation_at(long index) const {
  return (index >= 0 && index < nb_bdd_vars) ? exp_table[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Equations

namespace {

// The manager's own string for the name of `var`, when `var` is one of the
// network's variables; null otherwise.
const std::string* variable_name(const Bddexpressionwood* wood, const bdd& var) {
  bddpp_manager* m = wood ? wood->manager : nullptr;
  if (!m || var.manager_ptr != m || !var.node()) return nullptr;
  const long id = var.node()->var_id;
  return id >= 0 && id < m->nb_vars && m->names ? &m->names[id] : nullptr;
}

// `given`, as the manager's string when `var` is a variable of that name.
optional_text name_of(std::string given, const Bddexpressionwood* wood, const bdd& var) {
  const std::string* own = variable_name(wood, var);
  if (own && *own == given) return optional_text::borrow(*own);
  return optional_text(std::move(given));
}

}  // namespace

Bddexpression::Bddexpression(std::string name_, Bddexpressionwood* wood_, bdd var, bdd expr,
                             long early, long late)
    : wood(wood_),
      name(name_of(std::move(name_), wood_, var)),
      abstraction(1),
      weight(1),
      early_date(static_cast<int>(early)),
      user_type(0) {
  enter(var, expr, late);
}

Bddexpression::Bddexpression(Bddexpressionwood* wood_, bdd var, bdd expr, long early,
                             long late)
    : wood(wood_), abstraction(1), weight(1), early_date(static_cast<int>(early)), user_type(0) {
  if (!wood) return;
  if (const std::string* own = variable_name(wood, var)) name = optional_text::borrow(*own);
  else if (wood->manager) name = wood->manager->Name_var_by_bdd(var);
  enter(var, expr, late);
}

void Bddexpression::enter(const bdd& var, const bdd& expr, long late) {
  if (!wood) return;
  abstraction = 0;
  bdd_var = var;
  bdd_exp = expr;
  build_normal_dependances();
  wood->learn_expression(this);
  // Stored only now, so that entering the equation compared the level with
  // the late date the variable had before.
  if (!is_null(bdd_var) && wood->manager) {
    long a = wood->manager->Bdd_if_index(bdd_var);
    if (a >= 0 && a < wood->nb_bdd_vars) wood->late_dates[a] = static_cast<int>(late);
  }
}

// Called on an equation of the table, this changes its dependencies without
// the users lists following (setBddExp does both).
void Bddexpression::internal_build_dependances() {
  if (recompute_from_vars() && wood && wood->holds(this)) wood->stop_trusting_users();
}

bool Bddexpression::recompute_from_vars() {
  if (abstraction != 0) return false;
  if (!wood || !wood->manager || is_null(bdd_exp)) {
    if (from_vars.empty()) return false;
    from_vars.clear();
    return true;
  }
  int_set now = wood->manager->set_of_index_depend_on(bdd_exp);
  if (now == from_vars) return false;
  from_vars = std::move(now);
  return true;
}

void Bddexpression::build_normal_dependances() {
  if (wood) wood->update_bdd_vars();
  internal_build_dependances();
}

void Bddexpression::setUserType(int t) { user_type = t; }
