// Supports, literal arrays, cubes, restriction and quantification.
//
// Nodes carry no support set (a cube of n literals would hold n sets of up
// to n elements); the support queries walk the diagram once, visiting each
// distinct node once.
#include "bddpp.h"
#include "bdd_edges.h"
#include "bdd_paths.h"

#include "diagnostics.h"
#include "fatal.h"
#include "open_addressing.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Supports

void bddpp_manager::collect_support(bdd_node* f, std::vector<int>& ids) {
  ids.clear();
  if (!f || f->var_id < 0) return;
  // Each variable is noted once, when its first node is met: a large
  // function has many nodes per variable, and sorting one entry per node
  // cost more than the walk.
  if (support_var_stamp_.size() < static_cast<std::size_t>(capacity))
    support_var_stamp_.resize(static_cast<std::size_t>(capacity), 0);
  if (++support_epoch_ == 0) {
    std::fill(support_var_stamp_.begin(), support_var_stamp_.end(), 0);
    support_epoch_ = 1;
  }
  std::vector<bdd_node*>& todo = support_todo_;
  todo.assign(1, f);
  while (!todo.empty()) {
    bdd_node* n = todo.back();
    todo.pop_back();
    if (n->var_id < 0 || !first_visit(n)) continue;
    std::uint32_t& stamp = support_var_stamp_[static_cast<std::size_t>(n->var_id)];
    if (stamp != support_epoch_) {
      stamp = support_epoch_;
      ids.push_back(n->var_id);
    }
    todo.push_back(n->else_node);
    todo.push_back(n->then_node);
  }
  end_walk();
  std::sort(ids.begin(), ids.end());
}

int bddpp_manager::Bdd_node_depends_on(bdd_node* f, bdd_node* v) {
  if (!f || !v || !in_store(f) || !in_store(v)) {
    diagnostics()
        << "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not "
           "initialized!"
        << std::endl;
    return 0;
  }
  int w = v->var_id;
  if (f->var_id == w) return 1;
  if (f->var_id < 0 || w < 0) return 0;
  // Below the level of w the order forbids w, so the walk stops there.
  int target = index_of_id[w];
  std::vector<bdd_node*>& todo = support_todo_;
  todo.assign(1, f);
  int found = 0;
  while (!todo.empty()) {
    bdd_node* n = todo.back();
    todo.pop_back();
    if (n->var_id < 0 || !first_visit(n)) continue;
    int index = index_of_id[n->var_id];
    if (index == target) {
      found = 1;
      break;
    }
    if (index > target) continue;
    todo.push_back(n->else_node);
    todo.push_back(n->then_node);
  }
  end_walk();
  return found;
}

int bddpp_manager::Bdd_depends_on(const bdd& f, const bdd& v) {
  return Bdd_node_depends_on(f.node(), v.node());
}

int_set bddpp_manager::set_of_id_depend_on(const bdd& f) {
  if (f.manager_ptr != this) {
    diagnostics() << "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager"
                  << std::endl;
    return {};
  }
  std::vector<int>& ids = support_ids_;
  collect_support(f.node(), ids);
  return int_set(ids.begin(), ids.end());
}

int_set bddpp_manager::set_of_index_depend_on(const bdd& f) {
  if (f.manager_ptr != this) return set_of_id_depend_on(f);  // the warning, and nothing
  std::vector<int>& indexes = support_ids_;
  collect_support(f.node(), indexes);
  for (int& i : indexes) i = index_of_id[i];
  return int_set(indexes.begin(), indexes.end());
}

void bddpp_manager::Present_variables(const bdd& f, int* present) {
  for (int i = 0; i < nb_vars; ++i) present[i] = 0;
  for (int id : set_of_id_depend_on(f)) present[index_of_id[id]] = 1;
}

int bddpp_manager::exists_common_variables(const bdd& f, const bdd& g) {
  const int_set in_f = set_of_id_depend_on(f);
  const int_set in_g = set_of_id_depend_on(g);
  auto a = in_f.begin();
  auto b = in_g.begin();
  while (a != in_f.end() && b != in_g.end()) {
    if (*a == *b) return 1;
    if (*a < *b)
      ++a;
    else
      ++b;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Cubes and literal arrays

int bddpp_manager::Bdd_is_cube(const bdd& f) {
  int link = f.link_type();
  bdd_node* n = f.node();
  while (n && n != one_node && n->var_id >= 0) {
    bool then_zero = link == -1 && n->then_node == one_node;
    int else_sign = link * n->else_link;
    bool else_zero = else_sign == -1 && n->else_node == one_node;
    if (then_zero) {
      link = else_sign;
      n = n->else_node;
    } else if (else_zero) {
      n = n->then_node;
    } else {
      return 0;
    }
  }
  return 1;
}

void bddpp_manager::Bdd_node_to_literals(int link, bdd_node* f, int* literals) {
  for (int i = 0; i < nb_vars; ++i) literals[i] = 2;
  if (!f) {
    diagnostics() << "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !"
                  << std::endl;
    return;
  }
  if (f->var_id < 0) {
    if (link == 1) {
      diagnostics() << "ERROR in  bddpp_manager::Bdd_node_to_literals() :\n"
                    << "constant 1 is not a literal ..." << std::endl;
      fatal_exit(1);
    }
    return;
  }
  walk_cube_path(index_of_id, link, f, [&](int index, int value) { literals[index] = value; });
}

void bddpp_manager::Bdd_to_literals(const bdd& f, int* literals) {
  Bdd_node_to_literals(f.link_type(), f.node(), literals);
}

bdd bddpp_manager::Literals_to_bdd(int* literals) {
  bdd cube = Bdd_one();
  for (int i = 0; i < nb_vars; ++i) {
    if (literals[i] == 0)
      cube = Bdd_and(cube, Bdd_not(Bdd_var_by_index(i)));
    else if (literals[i] == 1)
      cube = Bdd_and(cube, Bdd_var_by_index(i));
  }
  return cube;
}

int bddpp_manager::Bdd_OneSat(bdd_node* f, int link, int* literals) {
  if (!f) {
    diagnostics() << "ERROR: call bddpp_manager::Bdd_OneSat() with null reference" << std::endl;
    fatal_exit(1);
  }
  link = walk_first_path(index_of_id, one_node, link, f,
                         [&](int index, int value) { literals[index] = value; });
  return link == 1 ? 1 : 0;
}

bdd bddpp_manager::Bdd_satisfy(const bdd& f) {
  // Nothing satisfies zero; the empty literal array would read as the
  // constant one, so zero is answered with zero.
  if (f.node() == one_node && f.link_type() == -1) return Bdd_zero();
  std::vector<int> literals(nb_vars, 2);
  Bdd_OneSat(f.node(), f.link_type(), literals.data());
  return Literals_to_bdd(literals.data());
}

// ---------------------------------------------------------------------------
// Restriction
//
// Restriction commutes with negation (both sides ask the unique table for
// the same nodes), so the recursion works on plain edges and the memo is
// keyed by node. Below the last variable of the cube nothing changes: the
// rebuilt nodes would be found again, so the walk stops there.

void bddpp_manager::restriction_memo::start() {
  // A table grown by one large walk is given back once walks are small
  // again; making it costs less than the walk that grew it did.
  constexpr std::size_t first_size = 64;
  if (slots_.size() > 1024 && used_ * 16 < slots_.size()) {
    std::size_t size = first_size;
    while (size < used_ * 4) size *= 2;
    std::vector<slot>(size, slot{0, 0, 0}).swap(slots_);
    walk_ = 0;
  }
  used_ = 0;
  if (slots_.empty()) slots_.resize(first_size, slot{0, 0, 0});
  if (++walk_ == 0) {
    // After 2^32 walks the stamps come round again: clear them once.
    for (slot& s : slots_) s.walk = 0;
    walk_ = 1;
  }
}

std::size_t bddpp_manager::restriction_memo::home(std::uintptr_t key, std::size_t mask) {
  return hash_words(key) & mask;
}

std::uintptr_t bddpp_manager::restriction_memo::find(std::uintptr_t n) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(n, mask);; i = (i + 1) & mask) {
    const slot& s = slots_[i];
    if (s.walk != walk_) return 0;
    if (s.key == n) return s.value;
  }
}

void bddpp_manager::restriction_memo::insert(std::uintptr_t n, std::uintptr_t value) {
  if ((used_ + 1) * 2 > slots_.size()) {
    // Only this walk's entries move; the others are empty from now on.
    const std::uint32_t walk = walk_;
    rehash_slots(
        slots_, slots_.size() * 2, [walk](const slot& s) { return s.walk == walk; },
        [mask = slots_.size() * 2 - 1](const slot& s) { return home(s.key, mask); });
    // The new slots are value-initialised, with walk 0, which no walk has.
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = home(n, mask);
  while (slots_[i].walk == walk_ && slots_[i].key != n) i = (i + 1) & mask;
  if (slots_[i].walk != walk_) ++used_;
  slots_[i] = slot{n, value, walk_};
}

bdd_node* bddpp_manager::cube_reduce_walk(bdd_node* f, const int* literals, int last,
                                          int& out_link) {
  restriction_memo_.start();
  return cube_reduce_rec(f, literals, last, out_link, restriction_memo_);
}

bdd_node* bddpp_manager::cube_reduce_rec(bdd_node* f, const int* literals, int last,
                                         int& out_link, restriction_memo& memo) {
  if (f->var_id < 0) {
    out_link = 1;
    return f;
  }
  int index = index_of_id[f->var_id];
  // With the caches off the walk is the plain one, every path in full: the
  // reference that the shortcuts are tested against.
  if (index > last && cache_enabled_) {
    out_link = 1;
    return f;
  }
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(f);
  if (const std::uintptr_t known = cache_enabled_ ? memo.find(key) : 0) {
    out_link = edge_link(known);
    return edge_node(known);
  }
  bdd_node* r;
  int rl;
  if (literals[index] == 1) {
    r = cube_reduce_rec(f->then_node, literals, last, rl, memo);
  } else if (literals[index] != 2) {
    r = cube_reduce_rec(f->else_node, literals, last, rl, memo);
    rl *= f->else_link;
  } else {
    int tl, el;
    bdd_node* t = cube_reduce_rec(f->then_node, literals, last, tl, memo);
    bdd_node* e = cube_reduce_rec(f->else_node, literals, last, el, memo);
    el *= f->else_link;
    if (t == e && tl == el) {
      r = t;
      rl = tl;
    } else {
      rl = 1;
      r = Find_or_create_bdd_node(index, tl, el, t, e, rl);
    }
  }
  if (cache_enabled_) memo.insert(key, edge_key(rl, r));
  out_link = rl;
  return r;
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int link, bdd_node* f, int* literals, int& out_link) {
  if (!f) {
    diagnostics() << "Error in Bdd_cube_reduce(): bdd has a Null pointer!" << std::endl;
    fatal_exit(1);
  }
  out_link = link;
  if (f->var_id < 0) return f;
  int last = -1;
  for (int i = nb_vars - 1; i >= 0; --i) {
    if (literals[i] != 2) {
      last = i;
      break;
    }
  }
  int rl;
  bdd_node* r = cube_reduce_walk(f, literals, last, rl);
  out_link = link * rl;
  return r;
}

bdd_node* bddpp_manager::Bdd_cube_reduce(int link, bdd_node* f, int c_link, bdd_node* c,
                                         int& out_link) {
  if (!f) {
    diagnostics() << "Error in Bdd_cube_reduce(): bdd has a Null pointer!" << std::endl;
    fatal_exit(1);
  }
  out_link = link;
  if (f->var_id < 0) return f;
  if (!c) {
    diagnostics() << "Error in Bdd_cube_reduce(): assertion has a Null pointer!" << std::endl;
    fatal_exit(1);
  }
  if (c->var_id < 0) return f;

  std::uintptr_t kc = edge_key(c_link, c);
  std::uintptr_t hit;
  if (cache_find(reinterpret_cast<std::uintptr_t>(f), kc, op_restrict, hit)) {
    out_link = link * edge_link(hit);
    return edge_node(hit);
  }

  std::vector<int> touched;
  const int last = load_cube_literals(c_link, c, touched);
  int rl;
  bdd_node* r = cube_reduce_walk(f, scratch_literals_.data(), last, rl);
  clear_cube_literals(touched);
  cache_store(reinterpret_cast<std::uintptr_t>(f), kc, op_restrict, edge_key(rl, r));
  out_link = link * rl;
  return r;
}

// Every path of f that agrees with the cube must end at one. A node below
// the cube's last variable is left as it is by the restriction, and a
// non-terminal node is no constant, so the walk stops there.
bool bddpp_manager::cube_implies(const bdd& c, const bdd& f) {
  std::vector<int>& touched = support_ids_;
  const int last = load_cube_literals(c.link_type(), c.node(), touched);
  restriction_memo& seen = restriction_memo_;
  seen.start();
  std::vector<std::pair<bdd_node*, int>> todo{{f.node(), f.link_type()}};
  bool one = true;
  while (one && !todo.empty()) {
    const auto [n, s] = todo.back();
    todo.pop_back();
    if (n->var_id < 0) {
      one = s == 1;
      continue;
    }
    const int index = index_of_id[n->var_id];
    if (index > last) {
      one = false;
      continue;
    }
    const std::uintptr_t key = edge_key(s, n);
    if (seen.find(key)) continue;
    seen.insert(key, 1);
    const int literal = scratch_literals_[index];
    if (literal != 0) todo.emplace_back(n->then_node, s);
    if (literal != 1) todo.emplace_back(n->else_node, s * n->else_link);
  }
  clear_cube_literals(touched);
  return one;
}

// The literal array of the cube, filled along the cube's single path only:
// a scratch array of 2s is kept, so a restriction costs the size of the
// cube and of f above it, not the number of variables.
int bddpp_manager::load_cube_literals(int c_link, const bdd_node* c, std::vector<int>& touched) {
  if (static_cast<int>(scratch_literals_.size()) < nb_vars) scratch_literals_.resize(nb_vars, 2);
  touched.clear();
  int last = -1;
  if (c->var_id < 0) return last;
  walk_cube_path(index_of_id, c_link, c, [&](int index, int value) {
    touched.push_back(index);
    scratch_literals_[index] = value;
    last = std::max(last, index);
  });
  return last;
}

void bddpp_manager::clear_cube_literals(const std::vector<int>& touched) {
  for (int index : touched) scratch_literals_[index] = 2;
}

bdd bddpp_manager::Bdd_cube_reduce(const bdd& f, const bdd& c) {
  cache_fit();
  int out_link = 1;
  bdd_node* r = Bdd_cube_reduce(f.link_type(), f.node(), c.link_type(), c.node(), out_link);
  return bdd(this, out_link, r);
}

// ---------------------------------------------------------------------------
// Quantification and restriction by a care function

bdd bddpp_manager::Bdd_exist(const bdd& f, const bdd& v) {
  if ((Bdd_is_var(v) || Bdd_is_negvar(v)) && Bdd_depends_on(f, v)) {
    bdd nv = Bdd_not(v);
    bdd p = Bdd_cube_reduce(f, v);
    bdd q = Bdd_cube_reduce(f, nv);
    return Bdd_or(q, p);
  }
  return f;
}

bdd bddpp_manager::Bdd_reduce(const bdd& f, const bdd& c) {
  if (!exists_common_variables(f, c)) return f;
  if (Bdd_is_cube(c)) return Bdd_cube_reduce(f, c);
  bdd result = Bdd_one();
  bdd g = c;
  bdd zero = Bdd_zero();
  while (g != zero) {
    bdd m = Bdd_satisfy(g);
    if (!Bdd_is_cube(m)) {
      diagnostics() << "ERREUR sur !!!" << std::endl;
      Print_bdd_structure(diagnostics(), m);
      fatal_exit(1);
    }
    bdd d = Bdd_cube_reduce(f, m);
    result = Bdd_and(result, d);
    g = Bdd_and(g, Bdd_not(m));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Structure listing

void bddpp_manager::Chars(char c, int count, std::ostream& os) {
  for (int i = 0; i < count; ++i) os << c;
}

void bddpp_manager::Print_bdd_structure(std::ostream& os, const bdd& f) {
  bdd_node* root = f.node();
  Bdd_clear_marks(root);
  Bdd_incremental_id(root, 0);
  Bdd_clear_marks(root);
  if (f.link_type() == 1) {
    Print_bdd_structure_loc(os, 0, root);
  } else {
    os << "not(\n";
    Print_bdd_structure_loc(os, 5, root);
    os << "   )\n";
  }
}

void bddpp_manager::Print_bdd_structure_loc(std::ostream& os, int indent, bdd_node* n) {
  if (!n) return;
  auto tag = [&] {
    os << " (node: " << Node_number(n) << ",index: " << index_of_node(n) << ")\n";
  };
  if (n->mark) {
    Chars(' ', indent, os);
    os << "already found node: " << Node_number(n) << "\n";
    return;
  }
  if (n->var_id < 0 || !n->then_node || !n->else_node) {
    Chars(' ', indent, os);
    os << "1";
    tag();
    return;
  }
  const std::string& name = n->var_id < nb_vars ? Name_of_id(n->var_id) : std::string("?");
  if (is_variable_node(n)) {
    Chars(' ', indent, os);
    os << name;
    tag();
    return;
  }
  n->mark = 1;
  Chars(' ', indent, os);
  os << "if " << name;
  tag();
  Print_bdd_structure_loc(os, indent + 2, n->then_node);
  Chars(' ', indent, os);
  os << "else (not " << name << ")\n";
  if (n->else_link == 1) {
    Print_bdd_structure_loc(os, indent + 2, n->else_node);
  } else {
    Chars(' ', indent + 2, os);
    os << "not(\n";
    Print_bdd_structure_loc(os, indent + 6, n->else_node);
    Chars(' ', indent + 2, os);
    os << "   )\n";
  }
}

// ---------------------------------------------------------------------------
// Counting paths to one, saturated just above the limit. The diagram is
// walked with an explicit stack and each edge (node and link) counted once.

bool bddpp_manager::Bdd_one_paths_exceed(const bdd& f, unsigned long long limit) {
  const unsigned long long cap = limit == ~0ULL ? limit : limit + 1;
  std::unordered_map<std::uintptr_t, unsigned long long> counted;
  auto known = [&](int link, const bdd_node* n, unsigned long long& count) {
    if (n->var_id < 0) {
      count = link == 1 ? 1 : 0;
      return true;
    }
    auto it = counted.find(edge_key(link, n));
    if (it == counted.end()) return false;
    count = it->second;
    return true;
  };
  struct edge {
    int link;
    const bdd_node* n;
  };
  std::vector<edge> stack{{f.link_type(), f.node()}};
  unsigned long long total = 0;
  while (!stack.empty()) {
    const edge top = stack.back();
    unsigned long long count = 0;
    if (known(top.link, top.n, count)) {
      stack.pop_back();
      total = count;
      continue;
    }
    const int else_link = top.link * static_cast<int>(top.n->else_link);
    unsigned long long then_count = 0, else_count = 0;
    const bool then_known = known(top.link, top.n->then_node, then_count);
    const bool else_known = known(else_link, top.n->else_node, else_count);
    if (!then_known) stack.push_back({top.link, top.n->then_node});
    if (!else_known) stack.push_back({else_link, top.n->else_node});
    if (then_known && else_known)
      counted.emplace(edge_key(top.link, top.n),
                      then_count >= cap - else_count ? cap : then_count + else_count);
  }
  return total > limit;
}
