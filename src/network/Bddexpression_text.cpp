// Orders of the equations by date, the debug texts of equations and
// networks, and the BLIF output of a network.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <iostream>
#include <map>
#include <utility>
#include <vector>

#include "Bddexpression.h"
#include "text_sink.h"

namespace {

bool is_null(const bdd& f) { return f.node() == nullptr; }

void put_set(std::ostream& os, const int_set& s) {
  os << "{";
  const char* sep = "";
  for (int i : s) {
    os << sep << i;
    sep = ",";
  }
  os << "}";
}

// The dates run from 0 to the highest one entered; an equation dated outside
// that range is in no order. Sorting (date, index) pairs gives the same list
// as scanning every index once per date, without the cost of the scan when
// dates are far apart.
std::vector<int> by_date(std::vector<std::pair<long, int>> dated) {
  // The entries come by increasing index: where the dates do not go down
  // (a composite's equations all share one), they are in order already.
  if (!std::is_sorted(dated.begin(), dated.end())) std::sort(dated.begin(), dated.end());
  std::vector<int> order;
  order.reserve(dated.size());
  for (const auto& p : dated) order.push_back(p.second);
  return order;
}

std::list<int> as_list(const std::vector<int>& order) {
  return std::list<int>(order.begin(), order.end());
}

}  // namespace

std::vector<int> Bddexpressionwood::earliest_order() const {
  std::vector<std::pair<long, int>> dated;
  dated.reserve(expression_ids.size());
  // Each equation is a separate object: fetched some way ahead.
  constexpr std::size_t ahead = 16;
  const int* ids = expression_ids.begin();
  const std::size_t count = expression_ids.size();
  for (std::size_t k = 0; k < count; ++k) {
    const int i = ids[k];
    if (k + ahead < count && ids[k + ahead] < nb_bdd_vars)
      if (const Bddexpression* e = exp_table[ids[k + ahead]]) __builtin_prefetch(&e->early_date);
    if (i >= nb_bdd_vars || !exp_table[i]) continue;
    const int date = exp_table[i]->early_date;
    if (date >= 0 && date <= nb_level) dated.emplace_back(date, i);
  }
  return by_date(std::move(dated));
}

std::list<int> Bddexpressionwood::earliest_sort() const { return as_list(earliest_order()); }

std::list<int> Bddexpressionwood::latest_sort() const {
  std::vector<std::pair<long, int>> dated;
  for (int i : expression_ids) {
    if (i >= nb_bdd_vars || !exp_table[i]) continue;
    const int date = late_dates[i];
    if (date >= 0 && date <= nb_level) dated.emplace_back(-long(date), i);
  }
  return as_list(by_date(std::move(dated)));
}

void Bddexpressionwood::stat(std::ostream& os) const {
  const int manager_vars = manager ? manager->nb_vars : 0;
  os << "wood Bddexpression statistics:" << std::endl;
  os << "  - adress: " << static_cast<const void*>(this) << std::endl;
  os << "  - bbd variables number of the bdd manager: " << manager_vars << std::endl;
  os << "  - variables number used : " << nb_bdd_vars << std::endl;
  if (manager_vars != nb_bdd_vars)
    os << "INTERNAL ERROR: bdd variables number doesn't corresponding !!!" << std::endl;
  os << "  - arrays's length  : " << length << std::endl;
  os << "  - expression ids set ";
  put_set(os, expression_ids);
  os << std::endl;
  os << "  - nb levels " << nb_level << std::endl;

  // Indexes by date, so that each level line is written from its own list.
  std::map<int, std::vector<int>> early, late;
  for (int j = 0; j < nb_bdd_vars; ++j) {
    if (!exp_table[j]) continue;
    early[exp_table[j]->early_date].push_back(j);
    late[late_dates[j]].push_back(j);
  }
  auto put_indexes = [&os](const std::map<int, std::vector<int>>& dated, int level) {
    auto it = dated.find(level);
    if (it == dated.end()) return;
    for (int j : it->second) os << j << " ";
  };
  for (int l = 0; l <= nb_level; ++l) {
    os << "      level: " << l << std::endl;
    os << "        early date: ";
    put_indexes(early, l);
    os << std::endl;
    os << "        late date: ";
    put_indexes(late, l);
    os << std::endl;
  }
  os << std::endl;
  os << "   earliest date sorting:" << std::endl;
  for (int j : earliest_sort()) os << j << " ";
  os << std::endl << std::endl;
  os << "   latest date sorting:" << std::endl;
  for (int j : latest_sort()) os << j << " ";
  os << std::endl << std::endl;
}

namespace {
constexpr unsigned long long max_printed_products = 256;
}  // namespace

std::ostream& operator<<(std::ostream& os, const Bddexpression& e) {
  os << "(" << static_cast<const void*>(&e) << ") <" << e.name << "> "
     << "[type:" << e.user_type << "]";
  if (!e.wood) {
    if (e.abstraction != 0) os << "- = " << e.exp_def << "()";
    return os;
  }
  bddpp_manager* m = e.wood->manager;
  if (!m) {
    os << "- = ";
    if (e.abstraction != 0)
      os << e.exp_def << "()";
    else
      os << "--";
  } else {
    os << (is_null(e.bdd_var) ? std::string("-") : m->Name_var_by_bdd(e.bdd_var)) << " = ";
    if (!is_null(e.bdd_exp)) {
      // A cover has up to one product per path of the diagram, which is
      // exponential in its size (a parity of n signals has 2^(n-1)): past
      // a screenful it would read no better, and the report of a loop
      // would take hours to write. Such a cover is only announced.
      if (m->Bdd_one_paths_exceed(e.bdd_exp, max_printed_products))
        os << "(a cover of more than " << max_printed_products << " products, not printed)";
      else
        m->Print_sop(" + ", " * ", "!", "", os, e.bdd_exp, 1);
      if (e.abstraction != 0) os << "warning ABSTRACTION by " << e.exp_def << "()!";
    } else if (e.abstraction != 0) {
      os << e.exp_def << "()";
    } else {
      os << "--";
    }
  }
  os << "  weight: " << e.weight << " usertype: " << e.user_type;
  return os;
}

std::ostream& operator<<(std::ostream& os, const Bddexpressionwood& w) {
  w.stat(os);
  os << "Equations list:" << std::endl;
  for (int i = 0; i < w.nb_bdd_vars; ++i) {
    os << i << ": ";
    if (const Bddexpression* e = w.exp_table[i]) {
      int late = 0;
      if (e->wood && e->wood->manager && !is_null(e->bdd_var)) {
        const long a = e->wood->manager->Bdd_if_index(e->bdd_var);
        if (a >= 0 && a < e->wood->nb_bdd_vars) late = e->wood->late_dates[a];
      }
      os << *e << " dates (" << e->early_date << "," << late << ")" << " from vars ";
      put_set(os, e->from_vars);
    } else {
      os << (w.manager ? w.manager->Name_var_by_index(i) : std::string("?")) << " = - dates (0,"
         << w.late_dates[i] << ")";
    }
    os << "  to vars ";
    put_set(os, w.to_vars[i]);
    os << std::endl;
  }
  return os;
}

// ---------------------------------------------------------------------------
// BLIF output
//
// The covers end each line with a plain newline and flush once per call:
// the text is the same, and a flush per line would cost one write per line
// on circuits of tens of thousands of gates.

std::string Bddexpressionwood::blif_node_prefix(const std::string& prefix) const {
  if (!manager) return prefix;
  // Stems of every signal name that reads stem_N for a number N a node could
  // bear (decimal, no leading zero): the names that could be shorted.
  std::set<std::string> taken;
  for (int i = 0; i < manager->nb_vars; ++i) {
    const std::string& n = manager->Name_of_id(manager->id_of_index[i]);
    const std::size_t us = n.rfind('_');
    if (us == std::string::npos || us + 1 == n.size() || n[us + 1] == '0') continue;
    bool digits = true;
    for (std::size_t k = us + 1; k < n.size() && digits; ++k)
      digits = std::isdigit(static_cast<unsigned char>(n[k])) != 0;
    if (digits) taken.insert(n.substr(0, us));
  }
  if (!taken.count(prefix)) return prefix;
  for (unsigned long k = 0;; ++k) {
    std::string candidate = prefix + std::to_string(k);
    if (!taken.count(candidate)) return candidate;
  }
}

void Bddexpression::put_blif(std::ostream& os, const std::string& prefix) {
  if (!wood || !wood->manager) return;
  {
    text_sink out(os, 4096);
    write_blif(out, wood->blif_node_prefix(prefix));
  }
  os.flush();
}

void Bddexpression::write_blif(text_sink& out, const std::string& node_prefix) {
  bddpp_manager* m = wood ? wood->manager : nullptr;
  if (!m || is_null(bdd_var) || is_null(bdd_exp)) return;
  // The names are read in place.
  const long var_id = m->Bdd_if_id(bdd_var);
  std::string other;  // the name of a left member that is not a variable
  if (var_id < 0 || var_id >= m->nb_vars) other = m->Name_var_by_bdd(bdd_var);
  const std::string& y = other.empty() ? m->Name_of_id(var_id) : other;
  if (m->Bdd_is_var(bdd_exp)) {
    const long x_id = bdd_exp.node()->var_id;
    std::string x_other;
    if (x_id < 0 || x_id >= m->nb_vars) x_other = m->Name_var_by_bdd(bdd_exp);
    const std::string& x = x_other.empty() ? m->Name_of_id(x_id) : x_other;
    out.reserve(7 + x.size() + 1 + y.size() + 5);
    out.put_unchecked(".names ");
    out.put_unchecked(x);
    out.put_unchecked(' ');
    out.put_unchecked(y);
    out.put_unchecked("\n1 1\n");
    return;
  }
  m->Put_node_blocks_BLIF(out, std::string(), std::string(), node_prefix, bdd_exp.node());
  out.reserve(7 + node_prefix.size() + 1 + text_sink::max_digits + 1 + y.size() + 5);
  out.put_unchecked(".names ");
  out.put_unchecked(node_prefix);
  out.put_unchecked('_');
  out.put_number_unchecked(bdd_exp.node()->node_id);
  out.put_unchecked(' ');
  out.put_unchecked(y);
  if (bdd_exp.link_type() == 1) out.put_unchecked("\n1 1\n");
  else out.put_unchecked("\n0 1\n");
}

void Bddexpressionwood::Put_blif(std::ostream& os, const std::string& prefix) {
  if (!manager) return;
  {
    text_sink out(os);
    Put_blif(out, prefix);
  }
  os.flush();
}

void Bddexpressionwood::Put_blif(text_sink& out, const std::string& prefix) {
  if (!manager) return;
  manager->Bdd_global_clear_marks();
  const std::string node_prefix = blif_node_prefix(prefix);
  const std::vector<int> order = earliest_order();
  // Each equation is a separate object: fetched some way ahead.
  constexpr std::size_t ahead = 8;
  const std::size_t count = order.size();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + ahead < count)
      if (const Bddexpression* e = exp_table[order[k + ahead]]) __builtin_prefetch(&e->bdd_exp);
    if (Bddexpression* e = exp_table[order[k]]) e->write_blif(out, node_prefix);
    out.put('\n');
  }
}
