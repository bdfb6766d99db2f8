// Conversion of `.names` covers into equations.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <functional>
#include <string>

#include "blif_reader_support.h"
#include "parse_blif.h"

namespace {

// The function the reader gives y for a cover over the names `names` with
// the rows `rows`.
bdd cover_function(const std::string& names, const std::string& rows, bddpp_manager** manager) {
  blif_read r = read_blif_text(".model m\n.inputs a b\n.outputs y\n.names " + names + "\n" + rows +
                               ".end\n");
  EXPECT_EQ(r.result, 0) << r.err;
  if (r.result != 0) return bdd();
  *manager = r.declarations->manager_associe();
  Bddexpressionwood* wood = r.declarations->wood_associee();
  long y = (*manager)->Index_var_by_name("y");
  Bddexpression* e = wood->Exp_table()[y];
  EXPECT_NE(e, nullptr);
  EXPECT_EQ(e->name, "y");
  return e ? e->bdd_exp : bdd();
}

struct cover_case {
  const char* name;
  const char* names;
  const char* rows;
  std::function<bdd(bddpp_manager&, const bdd& a, const bdd& b)> expected;
};

void PrintTo(const cover_case& c, std::ostream* os) { *os << c.name; }

const cover_case cover_cases[] = {
    {"on_set_or", "a b y", "1- 1\n-1 1\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_or(a, b); }},
    {"negated_literal", "a b y", "10 1\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(a, m.Bdd_not(b)); }},
    {"short_row_is_on_set", "a b y", "1\n",
     [](bddpp_manager&, const bdd& a, const bdd&) { return a; }},
    {"dont_care_output_is_on_set", "a b y", "11 -\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(a, b); }},
    {"no_rows_is_zero", "a b y", "",
     [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
    {"output_only_no_rows_is_zero", "y", "",
     [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
    {"constant_one", "y", "1\n",
     [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_one(); }},
    {"constant_zero", "y", "0\n",
     [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
    {"inverter", "a y", "0 1\n",
     [](bddpp_manager& m, const bdd& a, const bdd&) { return m.Bdd_not(a); }},
    {"off_set_nor", "a b y", "1- 0\n-1 0\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_not(m.Bdd_or(a, b)); }},
    {"off_set_or", "a b y", "00 0\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_or(a, b); }},
    {"off_set_nand", "a b y", "11 0\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_not(m.Bdd_and(a, b)); }},
    {"values_across_blanks", "a b y", "1 0 1\n",
     [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(a, m.Bdd_not(b)); }},
};

class CoverTable : public ::testing::TestWithParam<cover_case> {};

TEST_P(CoverTable, Function) {
  const cover_case& c = GetParam();
  bddpp_manager* manager = nullptr;
  bdd f = cover_function(c.names, c.rows, &manager);
  ASSERT_NE(manager, nullptr);
  bdd expected = c.expected(*manager, manager->Bdd_var_by_name("a"), manager->Bdd_var_by_name("b"));
  EXPECT_TRUE(f == expected);
}

INSTANTIATE_TEST_SUITE_P(BlifCover, CoverTable, ::testing::ValuesIn(cover_cases),
                         [](const ::testing::TestParamInfo<cover_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(BlifCover, EquationDependsOnItsInputs) {
  blif_read r = read_blif_text(
      ".model m\n.inputs a b\n.outputs y\n.names a t\n0 1\n.names t b y\n11 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  bddpp_manager* m = r.declarations->manager_associe();
  Bddexpression* y = r.declarations->wood_associee()->Exp_table()[m->Index_var_by_name("y")];
  ASSERT_NE(y, nullptr);
  std::set<int> expected = {static_cast<int>(m->Index_var_by_name("t")),
                            static_cast<int>(m->Index_var_by_name("b"))};
  EXPECT_EQ(y->from_vars, expected);
}

// The preparser keeps "b\\" whole where the scanner reads the name b and a
// continuation; the covers after it must still find their own signals.
TEST(BlifCover, CoversAfterANameTheTwoPassesReadDifferently) {
  blif_read r = read_blif_text(
      ".model m\n.inputs a b c\n.outputs y z\n.names a b\\\n c t\n111 1\n"
      ".names t a u\n10 1\n.names u c y\n11 1\n.names a z\n0 1\n.end\n");
  ASSERT_EQ(r.result, 0) << r.err;
  bddpp_manager* m = r.declarations->manager_associe();
  Bddexpression** table = r.declarations->wood_associee()->Exp_table();
  auto var = [&](const char* name) { return m->Bdd_var_by_name(name); };
  auto function_of = [&](const char* name) {
    Bddexpression* e = table[m->Index_var_by_name(name)];
    return e ? e->bdd_exp : bdd();
  };
  bdd t = m->Bdd_and(m->Bdd_and(var("a"), var("b")), var("c"));
  EXPECT_EQ(function_of("t"), t);
  EXPECT_EQ(function_of("u"), m->Bdd_and(var("t"), m->Bdd_not(var("a"))));
  EXPECT_EQ(function_of("y"), m->Bdd_and(var("u"), var("c")));
  EXPECT_EQ(function_of("z"), m->Bdd_not(var("a")));
}

TEST(BlifCoverDeathTest, RowLongerThanItsNamesEndsTheProcess) {
  // The session, and so its directory, belongs to the test, not to the
  // process that dies.
  blif_reader_session session;
  EXPECT_EXIT(session.read(".model m\n.inputs a b\n.outputs y\n.names a b y\n1011\n.end\n", 1,
                           "f.blif", false),
              ::testing::ExitedWithCode(1), "error in blif definition about y variable\n");
  // Whatever the other rows say.
  EXPECT_EXIT(session.read(".model m\n.inputs a b\n.outputs y\n.names a b y\n11 0\n10 1 1\n.end\n",
                           1, "f.blif", false),
              ::testing::ExitedWithCode(1), "error in blif definition about y variable\n");
}

TEST(BlifCover, ClassEquationBlifLists) {
  class_equation_blif e;
  std::list<std::string> names = {"a", "y"};
  std::list<std::list<int>> rows = {{0, 1}, {1, 2}};
  e.add_vars(names);
  e.add_pla(rows);
  e.add_vars(e.variables);  // its own list: unchanged
  EXPECT_EQ(e.my_vars(), names);
  class_equation_blif copy(e);
  EXPECT_EQ(copy.rows, rows);
  EXPECT_FALSE(copy.mixes_on_and_off_set());
  copy.rows.push_back({1, 0});
  EXPECT_TRUE(copy.mixes_on_and_off_set());
}

}  // namespace
