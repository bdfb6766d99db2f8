// Sum-of-products covers: the exact products and their order at each level,
// the implicant tree, and properties that every cover must have.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <set>

#include "bdd_fixture.h"
#include "big_stack.h"
#include "output_capture.h"

namespace {

// --- Exact covers ----------------------------------------------------------

bool implies(bddpp_manager& m, const bdd& p, const bdd& f) { return m.Bdd_imply(p, f) == 1; }

// p is prime for f: it implies f, and no cube left after dropping one of its
// literals does.
bool is_prime(small_manager& t, const bdd& p, const bdd& f) {
  if (!implies(t.m, p, f)) return false;
  for (int i : t.m.set_of_index_depend_on(p)) {
    if (implies(t.m, t.m.Bdd_exist(p, t.m.Bdd_var_by_index(i)), f)) return false;
  }
  return true;
}


struct cover_case {
  const char* what;
  std::function<bdd(small_manager&)> build;
  int level;
  const char* expected;
};

bdd ab_or_c(small_manager& t) {  // a b' + c
  return t.disj(t.conj(t.v[0], t.neg(1)), t.v[2]);
}

TEST(Covers, ProductsAndOrderPerLevel) {
  const cover_case cases[] = {
      {"paths, then side first", ab_or_c, 0, "abc + ab' + a'c"},
      {"expanded, then the first c found redundant", ab_or_c, 1, "ab' + c"},
      {"exclusive or, a set first", [](small_manager& t) { return t.m.Bdd_xor(t.v[0], t.v[1]); },
       1, "ab' + a'b"},
      {"level 7 is level 0", ab_or_c, 7, "abc + ab' + a'c"},
      {"level -1 is level 0", ab_or_c, -1, "abc + ab' + a'c"},
      // The implicant tree finds ac, then c in its place, before ab'.
      {"level 2 keeps the primes' order", ab_or_c, 2, "c + ab'"},
      {"level 3 off the table is level 2", ab_or_c, 3, "c + ab'"},
      {"consensus term left out at level 2",
       [](small_manager& t) { return t.disj(t.conj(t.v[0], t.v[1]), t.conj(t.neg(0), t.v[2])); },
       2, "ab + a'c"},
  };
  for (const auto& c : cases) {
    small_manager t({"a", "b", "c", "d"});
    EXPECT_EQ(t.sop(c.build(t), c.level), c.expected) << c.what;
  }
}

TEST(Covers, ConstantsAndSingleLiteralAtEveryLevel) {
  small_manager t({"a", "b", "c", "d"});
  const bdd one = t.m.Bdd_one(), zero = t.m.Bdd_zero();
  // Zero is an empty cover except at level 1, which keeps it as one product.
  const std::size_t zero_sizes[] = {0, 1, 0, 0};
  for (int level = 0; level <= 3; ++level) {
    std::list<bdd> cover = {t.v[3]};  // stale content must go
    t.m.Bdd_sop(one, cover, level);
    EXPECT_EQ(cover, std::list<bdd>{one}) << "level " << level;
    t.m.Bdd_sop(zero, cover, level);
    EXPECT_EQ(cover.size(), zero_sizes[level]) << "level " << level;
    for (const bdd& p : cover) EXPECT_EQ(p, zero);
    t.m.Bdd_sop(t.v[0], cover, level);
    EXPECT_EQ(cover, std::list<bdd>{t.v[0]}) << "level " << level;
    t.m.Bdd_sop(t.neg(2), cover, level);
    EXPECT_EQ(cover, std::list<bdd>{t.neg(2)}) << "level " << level;
  }
}

// Every row of the four-variable table: its truth table selects exactly the
// row's products, in the row's order.
TEST(Covers, LevelThreeTableRows) {
  const struct {
    unsigned truth;
    const char* cover;
  } rows[] = {
      {0xf7bc, "b'c + b'd + ac + a'd + bc'd'"},
      {0xbfd2, "ab'c' + c'd + abc + a'cd' + b'd"},
      {0xdff2, "bc + ab'd' + c'd + a'c"},
      {0xf77e, "cd + bc'd' + ab' + a'c + a'd"},
      {0xfd7a, "a'c + a'd + b'c + bd + ac'd'"},
      {0xdfb6, "a'bc' + ab'd' + a'b'c + bd + c'd + abc"},
      {0xbdf6, "ab'd' + abd + a'bc' + a'b'd + ac + cd'"},
      {0x7efc, "bd' + b'c + ac'd + a'b"},
      {0xbcf6, "b'c + ac + ab'd' + a'bd' + bc'd"},
      {0xb7be, "ac + b'c + a'bc' + ad' + b'd"},
      {0xd7f6, "bc + a'b + a'c + ab'd' + b'c'd"},
      {0xf7ee, "a'd + bd' + ac + ab'"},
      {0x9bfa, "ab + ac' + cd' + a'b'd"},
      {0xf96e, "cd + a'bd' + a'b'd + ab'd' + abc'"},
      {0xf7be, "b'c + b'd + a'bc' + cd + ad'"},
      {0xbff6, "c'd + b'c + ac + ab' + a'bd'"},
      {0xdffe, "b + ad' + c'd + a'c"},
      {0xbfde, "a'b'c + bd' + ad + c'd + ac'"},
      {0xbcde, "a'b'c + bd' + bc' + ac'd' + acd"},
      {0x3ffe, "ab' + b'd + cd' + bc'"},
      {0xf7ae, "a'd + bc'd' + ab' + ac"},
      {0xdfbe, "c'd + a'b'c + bc' + bd + ad'"},
      {0xc77e, "a'b + b'c'd + b'cd' + ac'd' + bcd"},
      {0xdfe6, "a'd + c'd + a'b + bc + ab'd'"},
      {0xe57e, "a'b + ac'd' + acd + a'c'd + b'cd'"},
      {0xbede, "ac' + bc' + a'b'c + ad + bd'"},
  };
  small_manager t({"a", "b", "c", "d", "e"});
  for (const auto& row : rows) {
    bdd f = t.from_truth_table(row.truth, 4);
    std::list<bdd> cover;
    t.m.Bdd_sop(f, cover, 3);
    EXPECT_EQ(t.text(cover), row.cover) << std::hex << row.truth;
    for (const bdd& p : cover) EXPECT_TRUE(is_prime(t, p, f)) << std::hex << row.truth;
  }
}

// The table needs variables at indexes 0 to 3; a smaller manager gets the
// level-2 cover, and no lookup of a missing variable is reported.
TEST(Covers, LevelThreeWithFewerThanFourVariablesIsLevelTwo) {
  small_manager t({"a", "b", "c"});
  const bdd functions[] = {ab_or_c(t), t.m.Bdd_xor(t.v[0], t.v[2]), t.m.Bdd_one(),
                           t.m.Bdd_zero(), t.v[1]};
  for (const bdd& f : functions) {
    std::list<bdd> level2, level3;
    {
      stderr_capture err;
      t.m.Bdd_sop(f, level3, 3);
      EXPECT_EQ(err.text(), "");
    }
    t.m.Bdd_sop(f, level2, 2);
    EXPECT_EQ(level3, level2) << t.text(level2);
  }
}

// --- Prime implicants ------------------------------------------------------

TEST(Covers, PrimeImplicantsInCollectionOrder) {
  small_manager t({"a", "b", "c"});
  std::list<bdd> primes;
  // a + b: the tree finds a, then a'b, which the later b replaces in place.
  t.m.Bdd_prime_implicants(t.disj(t.v[0], t.v[1]), primes);
  EXPECT_EQ(t.text(primes), "a + b");
  // ab + a'c: the consensus bc comes from the branch that drops a.
  bdd f = t.disj(t.conj(t.v[0], t.v[1]), t.conj(t.neg(0), t.v[2]));
  t.m.Bdd_prime_implicants(f, primes);
  EXPECT_EQ(t.text(primes), "ab + a'c + bc");
  std::list<bdd> essential = {f}, others = {f};
  t.m.Bdd_essential_implicants(f, essential, others);
  EXPECT_EQ(t.text(essential), "ab + a'c");
  EXPECT_EQ(t.text(others), "bc");
  // Constants are their own single prime.
  t.m.Bdd_prime_implicants(t.m.Bdd_zero(), primes);
  EXPECT_EQ(primes, std::list<bdd>{t.m.Bdd_zero()});
}

// A function with no essential prime: every prime is covered by the others,
// so level 2 is built from disjoint additions alone and then compared with
// level 1.
TEST(Covers, LevelTwoWithoutEssentialPrimes) {
  small_manager t({"a", "b", "c"});
  // Not all equal: a'b + b'c + c'a.
  bdd f = t.disj(t.disj(t.conj(t.neg(0), t.v[1]), t.conj(t.neg(1), t.v[2])),
                 t.conj(t.neg(2), t.v[0]));
  std::list<bdd> essential, others;
  t.m.Bdd_essential_implicants(f, essential, others);
  EXPECT_TRUE(essential.empty());
  EXPECT_EQ(t.text(others), "ac' + ab' + a'b + a'c + bc' + b'c");
  // Disjoint additions: ac', then a'b (ab' meets ac'), then b'c; level 1
  // has four products, so level 2 keeps its own three.
  EXPECT_EQ(t.sop(f, 1), "bc' + ab' + a'b + b'c");
  EXPECT_EQ(t.sop(f, 2), "ac' + a'b + b'c");
}

// Disjoint additions get stuck with one minterm (a b' c' d) left, which only
// overlapping primes cover: the first of them that adds something finishes.
TEST(Covers, LevelTwoFinishesWithOverlappingPrimes) {
  small_manager t({"a", "b", "c", "d"});
  bdd f = t.from_truth_table(0x074e, 4);
  std::list<bdd> essential, others;
  t.m.Bdd_essential_implicants(f, essential, others);
  EXPECT_EQ(t.text(essential), "a'bd'");
  EXPECT_EQ(t.text(others), "ac'd' + ab'c' + a'bc' + a'c'd + bc'd' + b'c'd");
  EXPECT_EQ(t.sop(f, 2), "a'bd' + ac'd' + a'c'd + ab'c'");
  EXPECT_EQ(t.sop(f, 1), "bc'd' + ab'c' + a'bd' + a'bc' + b'c'd");
}

TEST(Covers, TreeWithoutManagerReportsAndStaysEmpty) {
  small_manager t({"a"});
  stderr_capture err;
  {
    Tdd tree(nullptr, t.v[0]);
    EXPECT_EQ(tree.then_tdd, nullptr);
    EXPECT_EQ(tree.label.node(), nullptr);
  }
  EXPECT_EQ(err.text(), "in Tdd::Tdd() : error: bdd manager not yet created !\n");
}

TEST(CoversDeathTest, HandleOfAnotherManagerEndsTheRun) {
  small_manager t({"a"});
  small_manager other({"a"});
  const bdd bad[] = {other.v[0], bdd()};
  for (const bdd& f : bad) {
    for (int level : {0, 1, 3}) {
      std::list<bdd> cover;
      EXPECT_EXIT(t.m.Bdd_sop(f, cover, level), testing::ExitedWithCode(1),
                  "^ERROR in bddpp_manager::Bdd_sop\\(\\):\n   bdd : adr manager= .*, link type "
                  "=.*, is not allocated or associated with a bad BDD manager\\.\\.\\.\n$");
    }
  }
}

// Node numbers reach the output, so level 0 must create exactly the nodes of
// its definition (satisfying cube, then AND with its negation, until zero),
// in the same order, whatever shortcut it takes to find each cube. Two
// managers built alike run the cover and the definition side by side.
TEST(Covers, LevelZeroCreatesTheNodesOfItsDefinition) {
  std::mt19937_64 random(7);
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h"};
  small_manager under_test(names), reference(names);
  for (int round = 0; round < 30; ++round) {
    unsigned long long truth = random();
    bdd f = under_test.from_truth_table(truth, 6);
    bdd g = reference.from_truth_table(truth, 6);
    ASSERT_EQ(under_test.m.next_node_id, reference.m.next_node_id);

    std::list<bdd> cover;
    under_test.m.Bdd_sop(f, cover, 0);
    std::vector<long long> expected_ids;
    for (bdd d = g; !reference.m.Bdd_is_zero_tautologic(d);) {
      bdd c = reference.m.Bdd_satisfy(d);
      d = reference.m.Bdd_and(d, reference.m.Bdd_not(c));
      expected_ids.push_back(c.node()->node_id * c.link_type());
    }
    std::vector<long long> ids;
    for (const bdd& c : cover) ids.push_back(c.node()->node_id * c.link_type());
    EXPECT_EQ(ids, expected_ids);
    EXPECT_EQ(under_test.m.next_node_id, reference.m.next_node_id);
  }
}

// Level 1 and the split into essential primes find each answer by shortcuts
// (tail ORs instead of one OR per entry over the whole list, implication
// asked of the diagram instead of a built restriction); the products must be
// exactly those of the plain definitions, written out here.
TEST(Covers, LevelOneAndEssentialPrimesFollowTheirDefinitions) {
  std::mt19937_64 random(41);
  small_manager t({"a", "b", "c", "d", "e", "f"});
  bddpp_manager& m = t.m;
  auto or_of_others = [&](const std::vector<bdd>& terms, std::size_t skip) {
    bdd g = m.Bdd_zero();
    for (std::size_t j = 0; j < terms.size(); ++j)
      if (j != skip) g = m.Bdd_or(g, terms[j]);
    return g;
  };
  for (int round = 0; round < 60; ++round) {
    const bdd f = t.from_truth_table(random() & random(), 6);
    if (m.Bdd_is_tautology(f)) continue;

    std::list<bdd> paths;
    m.Bdd_sop_0(f, paths);
    std::vector<bdd> work;
    for (const bdd& p : paths) {
      bdd cur = p;
      for (int i : m.set_of_index_depend_on(p)) {
        bdd c = m.Bdd_exist(cur, m.Bdd_var_by_index(i));
        if (m.Bdd_is_one_tautologic(m.Bdd_reduce(f, c))) cur = c;
      }
      work.push_back(cur);
    }
    for (std::size_t k = 0; k < work.size(); ++k)
      if (m.Bdd_equiv(or_of_others(work, k), f)) work[k] = m.Bdd_zero();
    std::list<bdd> expected;
    for (const bdd& p : work)
      if (!m.Bdd_is_zero_tautologic(p)) expected.push_back(p);
    std::list<bdd> level1;
    m.Bdd_sop_1(f, level1);
    EXPECT_EQ(t.text(level1), t.text(expected)) << "round " << round;

    std::list<bdd> prime_list, essential, others, expected_essential, expected_others;
    m.Bdd_prime_implicants(f, prime_list);
    const std::vector<bdd> primes(prime_list.begin(), prime_list.end());
    for (std::size_t k = 0; k < primes.size(); ++k)
      (m.Bdd_equiv(or_of_others(primes, k), f) ? expected_others : expected_essential)
          .push_back(primes[k]);
    m.Bdd_essential_implicants(f, essential, others);
    EXPECT_EQ(t.text(essential), t.text(expected_essential)) << "round " << round;
    EXPECT_EQ(t.text(others), t.text(expected_others)) << "round " << round;
  }
}

// --- Properties on random functions ----------------------------------------

TEST(Covers, EveryLevelCoversRandomFunctions) {
  std::mt19937_64 random(20261213);
  int checked = 0;
  run_on_big_stack([&] {
    for (int n = 1; n <= 6; ++n) {
      small_manager t({"a", "b", "c", "d", "e", "f"});
      for (int round = 0; round < 40; ++round) {
        unsigned long long truth = random();
        if (n < 6) truth &= (1ull << (1u << n)) - 1;
        bdd f = t.from_truth_table(truth, n);
        std::size_t level1_size = 0, level2_size = 0;
        for (int level = 0; level <= 3; ++level) {
          std::list<bdd> cover;
          t.m.Bdd_sop(f, cover, level);
          const std::string seen = "n=" + std::to_string(n) + " level " +
                                   std::to_string(level) + ": " + t.text(cover);
          bdd sum = t.m.Bdd_zero();
          for (const bdd& p : cover) {
            EXPECT_TRUE(t.m.Bdd_is_cube(p)) << seen;
            sum = t.disj(sum, p);
          }
          EXPECT_EQ(sum, f) << seen;
          const bool constant = t.m.Bdd_is_tautology(f) == 1;
          if (level == 0) {
            for (auto p = cover.begin(); p != cover.end(); ++p)
              for (auto q = std::next(p); q != cover.end(); ++q)
                EXPECT_TRUE(t.m.Bdds_excl(*p, *q)) << seen;
          }
          if (level == 1) {
            level1_size = cover.size();
            // Irredundant: no product is covered by the others.
            for (auto p = cover.begin(); p != cover.end() && !constant; ++p) {
              bdd rest = t.m.Bdd_zero();
              for (auto q = cover.begin(); q != cover.end(); ++q)
                if (q != p) rest = t.disj(rest, *q);
              EXPECT_NE(rest, f) << seen;
            }
          }
          if (level == 2) level2_size = cover.size();
          if (level >= 2 && !constant) {
            for (const bdd& p : cover) EXPECT_TRUE(is_prime(t, p, f)) << seen;
          }
        }
        EXPECT_LE(level2_size, level1_size);
        ++checked;
      }
    }
    return 0;
  });
  EXPECT_EQ(checked, 240);
}

}  // namespace
