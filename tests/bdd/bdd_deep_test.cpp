// Diagrams 200,000 variables deep: built, combined and queried without
// exhausting the stack (the work runs on the big-stack thread, as the
// program itself does) and without per-node support sets.
#include <gtest/gtest.h>

#include "bdd_test_support.h"
#include "big_stack.h"

namespace {

constexpr int deep = 200000;

// x0 AND x1 AND ... built from the bottom so each step adds one node;
// `negative_odd` negates every odd literal.
bdd deep_cube(bddpp_manager& m, bool negative_odd) {
  bdd cube = m.Bdd_one();
  for (int i = deep - 1; i >= 0; --i) {
    bdd lit = m.Bdd_var_by_index(i);
    if (negative_odd && i % 2) lit = m.Bdd_not(lit);
    cube = m.Bdd_and(lit, cube);
  }
  return cube;
}

TEST(BddDeep, CubeOf200000LiteralsBuildsCombinesAndAnswersQueries) {
  int failures = run_on_big_stack([] {
    bddpp_manager m;
    for (int i = 0; i < deep; ++i) m.New_var_last("v" + std::to_string(i));
    bdd c1 = deep_cube(m, false);
    bdd c2 = deep_cube(m, true);
    // The bottom literal is a variable's own node; every other level adds one.
    EXPECT_EQ(m.next_node_id, 2 + deep + 2LL * (deep - 1));

    EXPECT_EQ(m.Bdd_is_cube(c1), 1);
    EXPECT_EQ(m.Bdd_is_cube(m.Bdd_not(c1)), 0);
    EXPECT_EQ(m.set_of_id_depend_on(c1).size(), std::size_t(deep));
    EXPECT_EQ(m.Bdd_depends_on(c2, m.Bdd_var_by_index(deep - 1)), 1);
    std::vector<int> literals(deep);
    m.Bdd_to_literals(c2, literals.data());
    EXPECT_EQ(literals[deep - 1], 0);
    EXPECT_EQ(literals[deep - 2], 1);
    m.Present_variables(m.Bdd_not(c2), literals.data());
    EXPECT_EQ(literals[deep - 1], 1);

    bdd both = m.Bdd_or(c1, c2);
    EXPECT_EQ(m.Bdd_and(both, m.Bdd_not(c1)), c2);
    EXPECT_EQ(m.Bdd_xor(c1, c1), m.Bdd_zero());
    bdd v1 = m.Bdd_var_by_index(1);
    EXPECT_EQ(m.Bdd_cube_reduce(both, v1), m.Bdd_cube_reduce(c1, v1));
    EXPECT_EQ(m.Bdd_exist(c1, m.Bdd_var_by_index(deep - 1)),
              m.Bdd_cube_reduce(c1, m.Bdd_var_by_index(deep - 1)));
    bdd last = m.Bdd_var_by_index(deep - 1);
    EXPECT_EQ(m.Bdd_compose(c1, last, m.Bdd_one()), m.Bdd_exist(c1, last));
    EXPECT_EQ(m.Bdd_imply(c1, both), 1);

    m.Bdd_clear_marks(c1.node());
    EXPECT_EQ(m.Bdd_incremental_id(c1.node(), 0), deep + 1);
    return 0;
  });
  EXPECT_EQ(failures, 0);
}

}  // namespace
