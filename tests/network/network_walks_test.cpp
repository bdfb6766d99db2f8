// Changing a right member, the critical-path walks, the substitution of a
// signal into its users and the self-dependence report.
//
// The walks are memoised; the reference here is the plain recursion over
// every path, run on small networks in forked children so that both the
// end of the program and what it writes can be compared.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "big_stack.h"
#include "network_fixture.h"
#include "output_capture.h"

namespace {

// ---------------------------------------------------------------------------
// The reference: every path walked separately.

constexpr int did_not_end = 77;

struct path_walks {
  Bddexpressionwood* w;
  long visits = 0;
  long visit_limit = 20000;
  long depth_limit = 200;

  void count(long depth) {
    if (++visits > visit_limit || depth > depth_limit) {
      std::cerr.flush();
      _exit(did_not_end);
    }
  }

  long down(long i, long depth, long weight) {
    count(depth);
    long best = 0;
    for (int u : w->to_vars[i]) {
      if (!w->exp_table[u]) continue;
      if (depth < w->nb_bdd_vars) {
        best = std::max(best, down(u, depth + 1, w->exp_table[u]->weight));
      } else {
        std::cerr << "WARNING in Bddexpressionwood::down_critical_path():" << std::endl
                  << "   possible infinite recursion due to a signals cycle" << std::endl;
      }
    }
    return weight + best;
  }

  long up(long i, long depth, long weight) {
    count(depth);
    Bddexpression* e = w->exp_table[i];
    if (!e) return weight;
    const std::set<int> deps = e->from_vars;
    const long own = e->weight;
    if (depth >= w->nb_bdd_vars) w->useless_local(i);
    long best = own;
    for (int d : deps)
      if (w->exp_table[d]) best = std::max(best, up(d, depth + 1, own));
    return weight + best;
  }

  void set_exp(Bddexpression* e, const bdd& f) {
    const long a = w->manager->Index_var_by_bdd(e->bdd_var);
    for (int d : e->from_vars) w->to_vars[d].erase(a);
    e->bdd_exp = f;
    e->abstraction = 0;
    e->build_normal_dependances();
    down(a, 0, 0);
    const std::set<int> deps = e->from_vars;
    for (int d : deps) {
      w->to_vars[d].insert(a);
      up(a, 0, 1);
    }
  }
};

// ---------------------------------------------------------------------------
// Running a piece of work in a child process.

struct outcome {
  int status;
  std::string err;
};

outcome in_child(const std::function<void()>& work) {
  // The child inherits the captured standard error.
  stderr_capture err;
  pid_t pid = fork();
  if (pid == 0) {
    alarm(30);
    work();
    std::cerr.flush();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err.text()};
}

// The reference writes the downward warning once per path at the limit;
// the network writes it once per walk.
std::string one_warning_per_run(std::string err) {
  const std::string warning =
      "WARNING in Bddexpressionwood::down_critical_path():\n"
      "   possible infinite recursion due to a signals cycle\n";
  const std::string twice = warning + warning;
  for (std::size_t at; (at = err.find(twice)) != std::string::npos;) err.erase(at, warning.size());
  return err;
}

// ---------------------------------------------------------------------------
// Hand-made cases

TEST(NetworkChange, NewRightMemberMovesTheUsesAndKeepsTheDates) {
  small_net n({"a", "b", "y"});
  Bddexpression* y = n.eq("y", n.v("a"), 0, 0);
  y->setBddExp(n.v("b"));
  EXPECT_TRUE(n.w->to_vars[0].empty());
  EXPECT_EQ((std::set<int>{2}), n.w->to_vars[1]);
  EXPECT_EQ((std::set<int>{1}), y->from_vars);
  EXPECT_EQ(n.v("b"), y->bdd_exp);
  EXPECT_EQ(0, y->early_date);
  EXPECT_EQ(0, n.w->late_dates[2]);
  EXPECT_EQ(0, n.w->nb_level);
  EXPECT_EQ(1, n.w->exp_number());

  y->setBddExp(n.m->Bdd_zero());
  EXPECT_TRUE(y->from_vars.empty());
  EXPECT_TRUE(n.w->to_vars[1].empty());
}

TEST(NetworkChange, WithoutANetworkNothingChanges) {
  small_net n({"a", "y"});
  Bddexpression detached("y", nullptr, n.v("y"), n.v("a"), 0, 0);
  stderr_capture err;
  detached.setBddExp(n.v("a"));
  EXPECT_EQ("In Bddexpression::setBddExp(): \n   no wood defined! Aborted  ...\n", err.text());
  EXPECT_EQ(nullptr, detached.bdd_exp.node());
}

TEST(NetworkWalks, ChainCountsItsEquationsBothWays) {
  small_net n({"a", "y1", "y2", "y3"});
  n.eq("y1", n.NOT(n.v("a")));
  n.eq("y2", n.v("y1"));
  n.eq("y3", n.AND(n.v("y2"), n.v("a")));
  EXPECT_EQ(3, n.w->up_critical_path(n.at("y3"), 0, 0));
  EXPECT_EQ(3, n.w->down_critical_path(n.at("a"), 0, 0));
  EXPECT_EQ(13, n.w->up_critical_path(n.at("y3"), 0, 10));
  EXPECT_EQ(1, n.w->down_critical_path(n.at("y2"), 0, 0));
  // An input has no equation: the upward walk returns the weight given.
  EXPECT_EQ(4, n.w->up_critical_path(n.at("a"), 0, 4));
}

TEST(NetworkWalks, HeaviestPathWinsOnUnequalBranches) {
  small_net n({"a", "l", "r", "m", "top"});
  n.eq("l", n.v("a"));
  n.eq("m", n.NOT(n.v("a")));
  n.eq("r", n.v("m"));
  n.eq("top", n.OR(n.v("l"), n.v("r")));
  n.w->Exp_table()[1]->weight = 10;  // l
  // top(1) + l(10) beats top(1) + r(1) + m(1).
  EXPECT_EQ(11, n.w->up_critical_path(n.at("top"), 0, 0));
  // From a: l(10) + top(1) beats m + r + top.
  EXPECT_EQ(11, n.w->down_critical_path(n.at("a"), 0, 0));
}

// 60 stacked diamonds: s_k = l_k AND r_k, l_k = s_{k-1} AND p, r_k =
// s_{k-1} OR q. Walking every path would take 2^60 steps.
struct diamond_stack {
  std::vector<std::string> names;
  explicit diamond_stack(int levels) {
    names = {"p", "q", "s0"};
    for (int k = 1; k <= levels; ++k) {
      names.push_back("l" + std::to_string(k));
      names.push_back("r" + std::to_string(k));
      names.push_back("s" + std::to_string(k));
    }
  }
  static void build(small_net& n, int levels) {
    for (int k = 1; k <= levels; ++k) {
      const std::string below = "s" + std::to_string(k - 1);
      const std::string l = "l" + std::to_string(k), r = "r" + std::to_string(k);
      n.eq(l, n.AND(n.v(below), n.v("p")));
      n.eq(r, n.OR(n.v(below), n.v("q")));
      n.eq("s" + std::to_string(k), n.AND(n.v(l), n.v(r)));
    }
  }
};

TEST(NetworkWalks, StackedDiamondsAreWalkedOnce) {
  const int levels = 60;
  small_net n(diamond_stack(levels).names);
  diamond_stack::build(n, levels);
  stderr_capture err;
  EXPECT_EQ(2 * levels, n.w->up_critical_path(n.at("s60"), 0, 0));
  EXPECT_EQ(2 * levels, n.w->down_critical_path(n.at("s0"), 0, 0));
  // A change at the bottom walks the whole stack down and the top's
  // dependencies up.
  n.w->Exp_table()[n.at("s1")]->setBddExp(n.m->Bdd_xor(n.v("l1"), n.v("r1")));
  n.w->Exp_table()[n.at("s60")]->setBddExp(n.AND(n.v("l60"), n.v("r60")));
  EXPECT_EQ("", err.text());
}

TEST(NetworkWalks, DeepChainOfEquations) {
  run_on_big_stack([] {
    const int length = 200000;
    std::vector<std::string> names = {"in"};
    for (int i = 1; i <= length; ++i) names.push_back("c" + std::to_string(i));
    small_net n(names);
    for (int i = 1; i <= length; ++i) n.eq(names[i], n.NOT(n.v(names[i - 1])));
    EXPECT_EQ(length, n.w->up_critical_path(length, 0, 0));
    EXPECT_EQ(length, n.w->down_critical_path(0, 0, 0));
    n.w->Exp_table()[1]->setBddExp(n.v("in"));
    return 0;
  });
}

TEST(NetworkWalks, DownwardWalkWarnsOnACycleAndEnds) {
  small_net n({"a", "y1", "y2"});
  n.eq("y1", n.AND(n.v("y2"), n.v("a")));
  n.eq("y2", n.v("y1"));
  stderr_capture err;
  n.w->down_critical_path(n.at("a"), 0, 0);
  EXPECT_EQ(
      "WARNING in Bddexpressionwood::down_critical_path():\n"
      "   possible infinite recursion due to a signals cycle\n",
      err.text());
}

using NetworkCycleDeathTest = testing::Test;

// a, y1, y2 with y1 = y2 and y2 = a; y2 becomes a OR y1. The downward walk
// finds no user of y1 yet; the upward walk substitutes y2 into y1, which
// then depends on itself.
TEST(NetworkCycleDeathTest, SelfDependenceIsReportedWithTheNetwork) {
  EXPECT_EXIT(
      {
        small_net n({"a", "y1", "y2"});
        n.eq("y1", n.v("y2"));
        Bddexpression* y2 = n.eq("y2", n.v("a"));
        y2->setBddExp(n.OR(n.v("a"), n.v("y1")));
      },
      testing::ExitedWithCode(1),
      "^ERROR: detected self-dependance about variable : 1 !!!\n"
      "in associated expression: \\([^)]*\\) <y1> \\[type:0\\]y1 = [^\n]*  weight: 1 usertype: 0\n"
      "\n"
      "in associated wood:\n"
      "wood Bddexpression statistics:\n"
      ".*"
      "Equations list:\n"
      "0: a = - dates \\(0,0\\)  to vars \\{1\\}\n"
      "1: \\([^)]*\\) <y1> \\[type:0\\]y1 = [^\n]* dates \\(0,0\\) from vars \\{0,1\\}  to vars \\{1\\}\n"
      "2: \\([^)]*\\) <y2> \\[type:0\\]y2 = [^\n]* dates \\(0,0\\) from vars \\{0,1\\}  to vars \\{\\}\n"
      "\n$");
}

TEST(NetworkCycleDeathTest, CycleThroughStackedDiamondsEndsAtOnce) {
  EXPECT_EXIT(
      {
        const int levels = 60;
        std::vector<std::string> names = diamond_stack(levels).names;
        names.push_back("back");
        small_net n(names);
        diamond_stack::build(n, levels);
        n.eq("back", n.v("s60"));
        n.eq("s0", n.AND(n.v("back"), n.v("p")));
        n.w->Exp_table()[n.at("s60")]->setBddExp(n.OR(n.v("l60"), n.v("r60")));
      },
      testing::ExitedWithCode(1), "ERROR: detected self-dependance about variable : ");
}

// A change to an equation no longer in the table takes its variable out of
// the users of d while the equation in the table still reads d. A cycle
// closed at d later must still be found through a, whose chain was walked
// before.
TEST(NetworkCycleDeathTest, CycleClosedBelowADisplacedEquationIsFound) {
  EXPECT_EXIT(
      {
        small_net n({"x", "d", "a", "top"});
        Bddexpression* d = n.eq("d", n.v("x"));
        Bddexpression* displaced = n.eq("a", n.v("d"));
        Bddexpression* top = n.eq("top", n.v("a"));
        n.eq("a", n.v("d"));
        top->setBddExp(n.AND(n.v("a"), n.v("x")));
        displaced->setBddExp(n.v("x"));
        d->setBddExp(n.v("a"));
      },
      testing::ExitedWithCode(1), "ERROR: detected self-dependance about variable : ");
}

TEST(NetworkCycleDeathTest, SubstitutionOnItsOwnReportsASelfDependentSignal) {
  EXPECT_EXIT(
      {
        small_net n({"a", "y"});
        n.eq("y", n.AND(n.v("a"), n.v("y")));
        n.w->to_vars[1].insert(1);
        n.w->useless_local(1);
      },
      testing::ExitedWithCode(1), "^ERROR: detected self-dependance about variable : 1 !!!\n");
}

// A loop through a parity of 24 signals: its cover would have 2^23
// products, and the report announces it instead of writing it.
TEST(NetworkCycleDeathTest, SelfDependenceReportLeavesOutHugeCovers) {
  EXPECT_EXIT(
      {
        std::vector<std::string> names;
        for (int i = 0; i < 24; ++i) names.push_back("x" + std::to_string(i));
        names.push_back("y");
        small_net n(names);
        bdd parity = n.v("y");
        for (int i = 0; i < 24; ++i) parity = n.m->Bdd_xor(parity, n.v("x" + std::to_string(i)));
        n.eq("y", parity);
        n.w->to_vars[24].insert(24);
        n.w->useless_local(24);
      },
      testing::ExitedWithCode(1),
      "^ERROR: detected self-dependance about variable : 24 !!!\n"
      "in associated expression: \\([^)]*\\) <y> \\[type:0\\]y = "
      "\\(a cover of more than 256 products, not printed\\)  weight: 1 usertype: 0\n");
}

TEST(NetworkSubstitution, UsersTakeOverTheDependencies) {
  small_net n({"a", "b", "x", "u1", "u2", "k"});
  Bddexpression* x = n.eq("x", n.AND(n.v("a"), n.v("b")));
  Bddexpression* u1 = n.eq("u1", n.NOT(n.v("x")));
  Bddexpression* u2 = n.eq("u2", n.OR(n.v("x"), n.v("b")));
  n.w->to_vars[2].insert(5);  // a user without an equation

  n.w->useless_local(n.at("x"));
  EXPECT_EQ(n.NOT(n.AND(n.v("a"), n.v("b"))), u1->bdd_exp);
  EXPECT_EQ(n.v("b"), u2->bdd_exp);  // (a AND b) OR b
  EXPECT_EQ((std::set<int>{0, 1}), u1->from_vars);
  EXPECT_EQ((std::set<int>{1}), u2->from_vars);
  EXPECT_TRUE(n.w->to_vars[2].empty());
  // x is no longer recorded as a user of its dependencies; its users are.
  // The user without an equation is dropped from x's users once moved to
  // the first dependency, so only that one records it.
  EXPECT_EQ((std::set<int>{3, 4, 5}), n.w->to_vars[0]);
  EXPECT_EQ((std::set<int>{3, 4}), n.w->to_vars[1]);
  EXPECT_EQ(n.AND(n.v("a"), n.v("b")), x->bdd_exp);

  // Nothing left to substitute: no users, or no dependencies.
  n.w->useless_local(n.at("x"));
  EXPECT_EQ(n.v("b"), u2->bdd_exp);
  Bddexpression* k = n.eq("k", n.m->Bdd_one());
  n.w->to_vars[5].insert(3);
  n.w->useless_local(n.at("k"));
  EXPECT_EQ((std::set<int>{3}), n.w->to_vars[5]);
  EXPECT_EQ(n.m->Bdd_one(), k->bdd_exp);
}

// ---------------------------------------------------------------------------
// The memoised walks against the reference on random small networks.

bdd random_function(small_net& n, std::mt19937& rng, int nb_vars, bool allow_constant) {
  std::uniform_int_distribution<int> pick(0, nb_vars - 1), coin(0, 3);
  if (allow_constant && coin(rng) == 0) return coin(rng) < 2 ? n.m->Bdd_one() : n.m->Bdd_zero();
  bdd f = n.m->Bdd_var_by_index(pick(rng));
  const int terms = 1 + coin(rng) % 3;
  for (int t = 0; t < terms; ++t) {
    bdd g = n.m->Bdd_var_by_index(pick(rng));
    if (coin(rng) == 0) g = n.NOT(g);
    switch (coin(rng)) {
      case 0: f = n.AND(f, g); break;
      case 1: f = n.OR(f, g); break;
      case 2: f = n.m->Bdd_xor(f, g); break;
      default: f = n.AND(n.NOT(f), g); break;
    }
  }
  return f;
}

// Runs one case twice, each time in a child (`run(true)` with the every-path
// walk, `run(false)` with the memoised one), checks that both end with the
// same status and the same warnings, and counts how the case ended.
struct every_path_comparison {
  int cycles = 0, ends = 0, skipped = 0;

  // `mask_addresses`: the two runs allocate their equations at different
  // places, so the addresses in their dumps are not compared.
  void check(unsigned seed, const std::function<outcome(bool)>& run, bool mask_addresses) {
    const outcome expected = run(true);
    if (expected.status == did_not_end) {
      ++skipped;
      return;
    }
    const outcome got = run(false);
    ASSERT_EQ(expected.status, got.status) << "seed " << seed << "\n" << expected.err << "\n----\n"
                                           << got.err;
    std::string expected_warnings = one_warning_per_run(expected.err);
    std::string got_warnings = one_warning_per_run(got.err);
    if (mask_addresses) {
      const std::regex address("0x[0-9a-f]+");
      expected_warnings = std::regex_replace(expected_warnings, address, "A");
      got_warnings = std::regex_replace(got_warnings, address, "A");
    }
    ASSERT_EQ(expected_warnings, got_warnings) << "seed " << seed;
    (expected.status == 1 ? cycles : ends)++;
  }

  void print() const {
    std::cout << "compared " << cycles << " self-dependences, " << ends << " normal ends; "
              << skipped << " cases the path walk does not finish\n";
  }
};

TEST(NetworkWalksProperty, MemoisedWalksBehaveLikeWalkingEveryPath) {
  every_path_comparison compared;
  for (unsigned seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    const int nb = 3 + static_cast<int>(rng() % 5);
    std::vector<std::string> names;
    for (int i = 0; i < nb; ++i) names.push_back("v" + std::to_string(i));
    small_net n(names);
    std::vector<Bddexpression*> eqs;
    for (int i = 1; i < nb; ++i) {
      if (rng() % 5 == 0) continue;
      eqs.push_back(n.eq(names[i], random_function(n, rng, nb, true)));
    }
    if (eqs.empty()) continue;
    for (Bddexpression* e : eqs) e->weight = 1 + static_cast<int>(rng() % 3);
    std::vector<std::pair<Bddexpression*, bdd>> changes;
    const int nb_changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < nb_changes; ++c)
      changes.emplace_back(eqs[rng() % eqs.size()], random_function(n, rng, nb, true));

    auto run = [&](bool reference) {
      return in_child([&] {
        path_walks ref{n.w};
        // On a cycle the values differ by design (the result is only
        // informative); the warnings must not.
        for (int i = 0; i < nb; ++i) {
          if (reference)
            ref.down(i, 0, 0);
          else
            n.w->down_critical_path(i, 0, 0);
        }
        for (const auto& ch : changes) {
          if (reference)
            ref.set_exp(ch.first, ch.second);
          else
            ch.first->setBddExp(ch.second);
        }
        std::cerr << *n.w;
      });
    };
    compared.check(seed, run, false);
    if (HasFatalFailure()) return;
  }
  // The sample must exercise both outcomes.
  EXPECT_GT(compared.cycles, 20);
  EXPECT_GT(compared.ends, 20);
  compared.print();
}

// One network through a random sequence of entries, changes, table growth
// and changes to displaced equations: what the walks remember from one
// change to the next must not hide what a later change makes reachable
// (a cycle closed far below an equation walked before, typically).
TEST(NetworkWalksProperty, ChangeSequencesOnOneNetworkBehaveLikeWalkingEveryPath) {
  every_path_comparison compared;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    auto run = [&](bool reference) {
      return in_child([&] {
        std::mt19937 rng(seed);
        const int first_vars = 4 + static_cast<int>(rng() % 6);
        std::vector<std::string> names;
        for (int i = 0; i < first_vars; ++i) names.push_back("v" + std::to_string(i));
        small_net n(names);
        path_walks ref{n.w};
        std::vector<Bddexpression*> displaced;
        // Acyclic to begin with, so that the walks have a large memo.
        for (int i = 1; i < first_vars; ++i) {
          if (rng() % 4 == 0) continue;
          bdd f = n.m->Bdd_var_by_index(rng() % i);
          if (rng() % 2) f = n.OR(f, n.m->Bdd_var_by_index(rng() % i));
          n.eq(names[i], f);
        }
        const int steps = 4 + static_cast<int>(rng() % 12);
        for (int k = 0; k < steps; ++k) {
          const int nb = n.w->Nb_bdd_vars();
          const int what = static_cast<int>(rng() % 10);
          if (what < 5) {
            // A change; now and then one that can only close a cycle.
            const int target = static_cast<int>(rng() % nb);
            Bddexpression* e = n.w->Exp_table()[target];
            if (!e) continue;
            bdd f = random_function(n, rng, nb, true);
            if (rng() % 3 == 0) f = n.AND(f, n.m->Bdd_var_by_index(nb - 1 - target % 2));
            if (reference)
              ref.set_exp(e, f);
            else
              e->setBddExp(f);
          } else if (what < 8) {
            // An entry, in an empty place or over an equation.
            const int target = 1 + static_cast<int>(rng() % (nb - 1));
            if (Bddexpression* old = n.w->Exp_table()[target]) displaced.push_back(old);
            new Bddexpression(n.m->Name_var_by_index(target), n.w, n.m->Bdd_var_by_index(target),
                              random_function(n, rng, nb, true), 0, 0);
          } else if (what < 9) {
            const std::string name = "g" + std::to_string(k);
            n.w->New_var_last(name);
            names.push_back(name);
            const int fresh = n.w->Nb_bdd_vars() - 1;
            new Bddexpression(name, n.w, n.m->Bdd_var_by_index(fresh),
                              n.m->Bdd_var_by_index(rng() % fresh), 0, 0);
          } else if (!displaced.empty()) {
            Bddexpression* e = displaced[rng() % displaced.size()];
            bdd f = random_function(n, rng, nb, false);
            if (reference)
              ref.set_exp(e, f);
            else
              e->setBddExp(f);
          }
        }
        std::cerr << *n.w;
      });
    };
    // Equations are allocated at different places in the two runs.
    compared.check(seed, run, true);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(compared.cycles, 30);
  EXPECT_GT(compared.ends, 30);
  compared.print();
}

TEST(NetworkWalksProperty, AcyclicWalkValuesMatchEveryPathWalk) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 rng(seed);
    const int nb = 4 + static_cast<int>(rng() % 8);
    std::vector<std::string> names;
    for (int i = 0; i < nb; ++i) names.push_back("v" + std::to_string(i));
    small_net n(names);
    // Equations only read lower indexes: no cycle.
    for (int i = 2; i < nb; ++i) {
      if (rng() % 4 == 0) continue;
      bdd f = n.m->Bdd_var_by_index(rng() % i);
      for (int t = rng() % 3; t > 0; --t) f = n.m->Bdd_xor(f, n.m->Bdd_var_by_index(rng() % i));
      Bddexpression* e = n.eq(names[i], f);
      e->weight = static_cast<int>(rng() % 5) - 1;  // negative weights too
    }
    path_walks ref{n.w};
    // The walks of setBddExp keep chain lengths only until a walk is asked
    // for from outside: on odd seeds they run before the walks compared,
    // and on every seed again between two rounds of them.
    auto rewrite_all = [&] {
      for (int i = 0; i < nb; ++i)
        if (Bddexpression* e = n.w->Exp_table()[i]) e->setBddExp(bdd(e->bdd_exp));
    };
    if (seed % 2) rewrite_all();
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < nb; ++i) {
        ASSERT_EQ(ref.up(i, 0, 3), n.w->up_critical_path(i, 0, 3)) << seed << " " << i;
        ASSERT_EQ(ref.down(i, 0, 3), n.w->down_critical_path(i, 0, 3)) << seed << " " << i;
      }
      rewrite_all();
    }
  }
}

}  // namespace
