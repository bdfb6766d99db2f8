// The network's tables: lengths and growth, entering and replacing
// equations, selection by rank, the constructors and the limits.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Bddexpression.h"
#include "network_fixture.h"
#include "output_capture.h"

namespace {

std::vector<std::string> names(int n, const std::string& stem = "v") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

TEST(NetworkTables, LengthIsTheSmallestPowerOfTwoCoveringTheVariables) {
  const struct {
    int vars;
    int length;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 8}, {9, 16}};
  for (const auto& c : cases) {
    small_net n(names(c.vars));
    EXPECT_EQ(c.vars, n.w->Nb_bdd_vars()) << c.vars;
    EXPECT_EQ(c.length, n.w->length) << c.vars;
    EXPECT_EQ(0, n.w->exp_number());
    EXPECT_EQ(0, n.w->nb_level);
  }
}

TEST(NetworkTables, NinthVariableDoublesEveryTableAndKeepsEachEntry) {
  small_net n({"a", "b", "c", "y1", "y2", "y3", "x", "z"});
  ASSERT_EQ(8, n.w->length);
  Bddexpression* y1 = n.eq("y1", n.AND(n.v("a"), n.v("b")), 0, 0);
  Bddexpression* y2 = n.eq("y2", n.OR(n.v("y1"), n.v("c")), 0, 3);
  // A dependency set gone stale must come back from the right member.
  y2->from_vars = {5};

  bdd w = n.w->New_var_last("w");
  EXPECT_EQ(8, n.w->manager->Bdd_if_index(w));
  EXPECT_EQ(9, n.w->Nb_bdd_vars());
  EXPECT_EQ(16, n.w->length);
  EXPECT_EQ(y1, n.w->Exp_table()[3]);
  EXPECT_EQ(y2, n.w->Exp_table()[4]);
  EXPECT_EQ(nullptr, n.w->Exp_table()[8]);
  EXPECT_EQ((std::set<int>{2, 3}), y2->from_vars);
  EXPECT_EQ((std::set<int>{3}), n.w->to_vars[0]);
  EXPECT_EQ((std::set<int>{4}), n.w->to_vars[3]);
  EXPECT_EQ((std::set<int>{4}), n.w->to_vars[2]);
  EXPECT_EQ(3, n.w->late_dates[4]);
  EXPECT_TRUE(n.w->to_vars[8].empty());
  EXPECT_EQ(0, n.w->late_dates[8]);
}

TEST(NetworkTables, ReservationSizesTheTablesOnceAndKeepsTheEntries) {
  small_net n({"a", "b", "y"});
  Bddexpression* y = n.eq("y", n.AND(n.v("a"), n.v("b")), 0, 2);
  n.w->Reserve_vars(20);
  EXPECT_EQ(32, n.w->length);
  EXPECT_EQ(3, n.w->Nb_bdd_vars());
  EXPECT_GE(n.m->capacity, 20);
  n.w->Reserve_vars(5);  // less than there is: nothing changes
  EXPECT_EQ(32, n.w->length);
  for (int i = 3; i < 20; ++i) n.w->New_var_last("v" + std::to_string(i));
  EXPECT_EQ(32, n.w->length);
  EXPECT_EQ(20, n.w->Nb_bdd_vars());
  EXPECT_EQ(y, n.w->Exp_table()[2]);
  EXPECT_EQ((std::set<int>{2}), n.w->to_vars[0]);
  EXPECT_EQ(2, n.w->late_dates[2]);
  EXPECT_EQ(nullptr, n.w->Exp_table()[19]);
  EXPECT_TRUE(n.w->to_vars[19].empty());
  // Past the reservation (the tables hold 20 entries, though their length
  // says 32), with equations on the new variables: every entry stays.
  for (int i = 20; i < 40; ++i) {
    n.w->New_var_last("v" + std::to_string(i));
    n.eq("v" + std::to_string(i), n.AND(n.v("y"), n.v("v" + std::to_string(i - 1))), 0, i);
  }
  EXPECT_EQ(64, n.w->length);
  EXPECT_EQ(y, n.w->Exp_table()[2]);
  EXPECT_EQ((std::set<int>{2}), n.w->to_vars[0]);
  EXPECT_EQ((std::set<int>{20}), n.w->to_vars[19]);
  EXPECT_EQ((std::set<int>{39}), n.w->to_vars[38]);
  EXPECT_EQ(39, n.w->late_dates[39]);
  EXPECT_EQ(20, static_cast<int>(n.w->to_vars[2].size()));
}

TEST(NetworkTables, VariablesDeclaredOnTheManagerArePickedUpByTheNextEquation) {
  small_net n({"a"});
  n.m->New_var_last("b");
  n.m->New_var_last("y");
  EXPECT_EQ(1, n.w->Nb_bdd_vars());
  n.eq("y", n.v("b"));
  EXPECT_EQ(3, n.w->Nb_bdd_vars());
  EXPECT_EQ(4, n.w->length);
  EXPECT_EQ((std::set<int>{2}), n.w->to_vars[1]);
}

TEST(NetworkLearn, ReplacingAnEquationMovesItsUsesAndKeepsTheCount) {
  small_net n({"a", "b", "c", "y"});
  Bddexpression* first = n.eq("y", n.AND(n.v("a"), n.v("b")));
  EXPECT_EQ(1, n.w->exp_number());
  EXPECT_EQ((std::set<int>{3}), n.w->to_vars[0]);

  // Entering the same equation again changes nothing.
  n.w->learn_expression(first);
  EXPECT_EQ(1, n.w->exp_number());
  EXPECT_EQ((std::set<int>{3}), n.w->to_vars[1]);

  Bddexpression* second = n.eq("y", n.v("c"));
  EXPECT_EQ(1, n.w->exp_number());
  EXPECT_EQ(second, n.w->Exp_table()[3]);
  EXPECT_TRUE(n.w->to_vars[0].empty());
  EXPECT_TRUE(n.w->to_vars[1].empty());
  EXPECT_EQ((std::set<int>{3}), n.w->to_vars[2]);
  delete first;  // displaced: no longer the network's
}

TEST(NetworkLearn, ConstantRightMemberDependsOnNothing) {
  small_net n({"a", "y"});
  Bddexpression* y = n.eq("y", n.m->Bdd_one());
  EXPECT_TRUE(y->from_vars.empty());
  EXPECT_TRUE(n.w->to_vars[0].empty());
  EXPECT_TRUE(n.w->to_vars[1].empty());
}

TEST(NetworkLearn, RefusedEquationsLeaveTheNetworkAlone) {
  small_net n({"a", "y"});
  {
    stderr_capture err;
    n.w->learn_expression(nullptr);
    EXPECT_EQ("INTERNAL ERROR in Bddexpressionwood::learn_expression():\nno expression !!!\n\n",
              err.text());
  }

  Bddexpression* constant_left;
  {
    stderr_capture err;
    constant_left = new Bddexpression("k", n.w, n.m->Bdd_one(), n.v("a"), 0, 7);
    EXPECT_EQ(
        "INTERNAL ERROR in Bddexpressionwood::learn_expression():\n"
        "no left member in expression\n\n",
        err.text());
  }
  EXPECT_EQ(0, n.w->exp_number());
  EXPECT_TRUE(n.w->to_vars[0].empty());
  EXPECT_EQ(0, n.w->late_dates[0]);
  delete constant_left;

  // A variable of a larger manager (another network's) is beyond this one.
  small_net other({"p", "q", "r"});
  Bddexpression* foreign = other.eq("r", other.v("p"));
  {
    stderr_capture err;
    n.w->learn_expression(foreign);
    EXPECT_EQ(
        "INTERNAL ERROR in Bddexpressionwood::learn_expression():\n"
        "bdd variable doesn't exist in Bdd manager\n\n",
        err.text());
  }
  EXPECT_EQ(0, n.w->exp_number());
}

TEST(NetworkLearn, LateDateIsStoredAfterTheEquationIsEntered) {
  small_net n({"a", "y"});
  Bddexpression* first = n.eq("y", n.v("a"), 0, 5);
  // Entering compared the level with the late date y had before: 0.
  EXPECT_EQ(0, n.w->nb_level);
  EXPECT_EQ(5, n.w->late_dates[1]);
  n.eq("y", n.NOT(n.v("a")), 2, 1);
  EXPECT_EQ(5, n.w->nb_level);
  EXPECT_EQ(1, n.w->late_dates[1]);
  delete first;
}

TEST(NetworkLearn, DetachedEquationIsEnteredNowhere) {
  small_net n({"a", "y"});
  Bddexpression named("y", nullptr, n.v("y"), n.v("a"), 3, 4);
  Bddexpression unnamed(nullptr, n.v("y"), n.v("a"), 3, 4);
  for (const Bddexpression* e : {&named, &unnamed}) {
    EXPECT_EQ(1, e->abstraction);
    EXPECT_EQ(nullptr, e->bdd_var.node());
    EXPECT_EQ(nullptr, e->bdd_exp.node());
    EXPECT_EQ(1, e->weight);
    EXPECT_EQ(3, e->early_date);
    EXPECT_TRUE(e->from_vars.empty());
  }
  EXPECT_EQ("y", named.name);
  EXPECT_EQ("", unnamed.name);
  EXPECT_EQ(0, n.w->exp_number());
  EXPECT_EQ(0, n.w->late_dates[1]);
}

TEST(NetworkLearn, SecondConstructorNamesTheEquationAfterItsVariable) {
  small_net n({"a", "out"});
  Bddexpression* e = new Bddexpression(n.w, n.v("out"), n.v("a"), 0, 0);
  EXPECT_EQ("out", e->name);
  // The manager's own string, not a copy: a network holds one equation per
  // signal.
  EXPECT_EQ(&n.m->names[1], &e->name.str());
  EXPECT_EQ(0, e->abstraction);
  EXPECT_EQ((std::set<int>{0}), e->from_vars);
  EXPECT_EQ(e, n.w->Exp_table()[1]);
}

// A given name equal to the variable's is the manager's string; any other is
// the equation's own, and stays whatever the manager holds.
TEST(NetworkLearn, AGivenNameIsKeptAsGiven) {
  small_net n({"a", "out", "other"});
  Bddexpression* same = n.eq("out", n.v("a"));
  EXPECT_EQ(&n.m->names[1], &same->name.str());
  Bddexpression* renamed = new Bddexpression("alias", n.w, n.v("other"), n.v("a"), 0, 0);
  EXPECT_FALSE(renamed->name.is_borrowed());
  EXPECT_EQ("alias", renamed->name);
  Bddexpression copy(*renamed);
  delete n.w->Exp_table()[2];
  n.w->Exp_table()[2] = nullptr;
  EXPECT_EQ("alias", copy.name);
}

TEST(NetworkRank, ExpSelectsByIncreasingIndexAndReportsABadRank) {
  small_net n(names(10));
  Bddexpression* e9 = n.eq("v9", n.v("v0"));
  Bddexpression* e3 = n.eq("v3", n.v("v0"));
  Bddexpression* e7 = n.eq("v7", n.v("v0"));
  EXPECT_EQ(e3, n.w->exp(0));
  EXPECT_EQ(e7, n.w->exp(1));
  EXPECT_EQ(e9, n.w->exp(2));
  for (int bad : {3, -1}) {
    stderr_capture err;
    EXPECT_EQ(nullptr, n.w->exp(bad));
    EXPECT_EQ("ERROR in Bddexpressionwood::exp(): " + std::to_string(bad) +
                  " bad number ...\npossible: {3,7,9}\n",
              err.text());
  }
  // Ranks follow equations entered later.
  Bddexpression* e5 = n.eq("v5", n.v("v1"));
  EXPECT_EQ(e5, n.w->exp(1));
  EXPECT_EQ(e9, n.w->exp(3));
}

using NetworkLimitsDeathTest = testing::Test;

// The limits are reached by claiming that many variables on the manager;
// the network stops before allocating anything.
TEST(NetworkLimitsDeathTest, ConstructionBeyondTwoToTheTwentyNineVariables) {
  EXPECT_EXIT(
      {
        bddpp_manager* m = new bddpp_manager;
        m->nb_vars = 536870913;
        new Bddexpressionwood(m);
      },
      testing::ExitedWithCode(1),
      "^in Bddexpression: Nb bdd vars reached!\nprogram aborted ...\n$");
}

TEST(NetworkLimitsDeathTest, GrowthBeyondTwoToTheTwentyNineVariables) {
  EXPECT_EXIT(
      {
        small_net n({"a"});
        n.m->nb_vars = 536870913;
        n.w->update_bdd_vars();
      },
      testing::ExitedWithCode(1),
      "^in Bddexpressionwood: Nb bdd vars reached!\nprogram aborted ...\n$");
}

}  // namespace
