// Declarations and automaton: the five-block layout, accessors, kept
// equations, and models that name one signal in two groups.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "b_automaton.h"
#include "output_capture.h"

namespace {

std::vector<std::string> names(const std::string* array, int count) {
  if (count == 0) return {};
  return std::vector<std::string>(array, array + count);
}

// "var=function" for every equation of the network, in index order; the
// function is a variable name, "!name", or "other" for anything else.
std::vector<std::string> equations(Bddexpressionwood* wood) {
  std::vector<std::string> out;
  bddpp_manager* m = wood->manager;
  for (int index : wood->expression_ids) {
    const Bddexpression* e = wood->Exp_table()[index];
    std::string rhs = "other";
    if (m->Bdd_is_var(e->bdd_exp)) rhs = m->Name_var_by_bdd(e->bdd_exp);
    if (m->Bdd_is_negvar(e->bdd_exp)) rhs = "!" + m->Name_var_by_bdd(m->Bdd_not(e->bdd_exp));
    out.push_back(m->Name_var_by_bdd(e->bdd_var) + "=" + rhs);
  }
  return out;
}

}  // namespace

TEST(Declarations, FiveBlocksInOrderWithSortedSets) {
  b_autom_dec dec({"s2", "s1"}, {"n2", "n1"}, {"b", "a"}, {"y"}, {"u", "t"});
  EXPECT_EQ(2, dec.nb_state);
  EXPECT_EQ(2, dec.nb_input);
  EXPECT_EQ(1, dec.nb_output);
  EXPECT_EQ(2, dec.nb_local);
  EXPECT_EQ((std::vector<std::string>{"s2", "s1"}), names(dec.state_names, 2));
  EXPECT_EQ((std::vector<std::string>{"n2", "n1"}), names(dec.next_state_names, 2));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(dec.input_names, 2));
  EXPECT_EQ((std::vector<std::string>{"t", "u"}), names(dec.local_names, 2));
  const std::vector<std::string> order = {"s2", "s1", "n2", "n1", "a", "b", "y", "t", "u"};
  bddpp_manager* m = dec.manager_associe();
  ASSERT_EQ(9, m->nb_vars);
  for (long i = 0; i < 9; ++i) EXPECT_EQ(order[i], m->Name_var_by_index(i));
  EXPECT_EQ(dec.wood_associee(), dec.wood);
  EXPECT_EQ(9, dec.wood->Nb_bdd_vars());
  EXPECT_EQ(0, dec.wood->exp_number());
  EXPECT_EQ(1, dec.ident_associe("s1"));
  EXPECT_EQ(4, dec.ident_associe("a"));
  EXPECT_EQ(-1, dec.ident_associe("nowhere"));
}

// A run drops the name lookup once the model is read. The variables and
// their names stay; a registered output is then found as its output.
TEST(Declarations, ReleasedLookupLeavesTheManagersNames) {
  b_autom_dec dec({"y"}, {"d"}, {"a"}, {"y"}, {});
  ASSERT_NE(nullptr, dec.signal_of("y"));
  EXPECT_EQ(0, dec.ident_associe("y"));  // its state position
  dec.Release_signal_lookup();
  EXPECT_EQ(nullptr, dec.signal_of("y"));
  EXPECT_EQ(nullptr, dec.signal_of("a"));
  EXPECT_EQ(3, dec.ident_associe("y"));  // the output entry, 2S + I
  EXPECT_EQ(2, dec.ident_associe("a"));
  EXPECT_EQ(-1, dec.ident_associe("nowhere"));
  EXPECT_EQ(4, dec.manager_associe()->nb_vars);
}

TEST(Declarations, EmptyGroupsAreAbsentAndInputsStillStartAt2S) {
  b_autom_dec dec({"q"}, {"d"}, {}, {}, {});
  EXPECT_EQ(nullptr, dec.input_names);
  EXPECT_EQ(nullptr, dec.output_names);
  EXPECT_EQ(nullptr, dec.local_names);
  EXPECT_EQ(2, dec.manager_associe()->nb_vars);

  b_autom_dec with_input({"q"}, {"d"}, {"a"}, {}, {});
  EXPECT_EQ(2, with_input.ident_associe("a"));

  b_autom_dec nothing({}, {}, {}, {}, {});
  EXPECT_EQ(nullptr, nothing.state_names);
  EXPECT_EQ(0, nothing.manager_associe()->nb_vars);
}

TEST(DeclarationsDeathTest, UnequalLatchListsEndTheRun) {
  EXPECT_EXIT(b_autom_dec({"q1", "q2"}, {"d"}, {}, {}, {}), testing::ExitedWithCode(1),
              "Parameters error in b_autom_dec::b_autom_dec\\(sets\\)\n");
}

TEST(Automaton, SharesDeclarationsAndMarksRegistersAndOutputs) {
  b_autom_dec dec({"q"}, {"d"}, {"a"}, {"x", "y"}, {"t"});
  bddpp_manager* m = dec.manager_associe();
  auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
  // Equations for the next state, one output and the local; output y has none.
  new Bddexpression("d", dec.wood, var("d"), var("t"), 0, 0);
  new Bddexpression("x", dec.wood, var("x"), var("q"), 0, 0);
  new Bddexpression("t", dec.wood, var("t"), m->Bdd_and(var("a"), var("q")), 0, 0);
  const int init[] = {1, 7};
  {
    b_automaton a(&dec, init, m->Bdd_one(), m->Bdd_zero());
    EXPECT_EQ(dec.state_names, a.state_names);
    EXPECT_EQ(dec.wood, a.wood);
    EXPECT_EQ(0, a.depth);
    EXPECT_EQ(m->Bdd_one(), a.assertion);
    EXPECT_EQ(m->Bdd_zero(), a.invariant);
    EXPECT_EQ(1, a.valeur_initiale_state_var(0));
    Bddexpression** table = dec.wood->Exp_table();
    EXPECT_EQ(1, table[1]->user_type);  // d
    EXPECT_EQ(1, table[3]->user_type);  // x
    EXPECT_EQ(nullptr, table[4]);       // y
    EXPECT_EQ(0, table[5]->user_type);  // t
    EXPECT_EQ((std::list<std::string>{"x", "y"}), a.outputs_list());
  }
}

TEST(Automaton, BadIndexesGiveNeutralValuesAndAMessage) {
  b_autom_dec dec({"q"}, {"d"}, {"a"}, {"x"}, {"t"});
  const int init[] = {0};
  b_automaton a(&dec, init, bdd(), bdd());
  struct accessor_case {
    const char* name;
    std::string (b_automaton::*get)(int) const;
    int bad;
    std::string good;
  };
  const accessor_case cases[] = {
      {"nom_state_var", &b_automaton::nom_state_var, 1, "q"},
      {"nom_next_state_var", &b_automaton::nom_next_state_var, -1, "d"},
      {"nom_input", &b_automaton::nom_input, 1, "a"},
      {"nom_output", &b_automaton::nom_output, 1, "x"},
      {"nom_local", &b_automaton::nom_local, 5, "t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.good, (a.*c.get)(0));
    stderr_capture err;
    EXPECT_EQ("?", (a.*c.get)(c.bad));
    EXPECT_EQ(std::string("dans b_automaton::") + c.name + "() : indice hors limite !\n",
              err.text());
  }
  {
    stderr_capture err;
    EXPECT_EQ(2, a.valeur_initiale_state_var(-1));
    EXPECT_EQ(2, a.valeur_initiale_state_var(1));
    const std::string warning =
        "Warning: call of b_automaton::valeur_initiale_state_var() with an id out of range ...\n";
    EXPECT_EQ(warning + warning, err.text());
  }

  b_autom_dec bare({}, {}, {}, {}, {});
  b_automaton empty(&bare, nullptr, bdd(), bdd());
  EXPECT_TRUE(empty.outputs_list().empty());
}

// A name in two groups still gives one variable per entry of every block;
// inputs and outputs keep their names, the extra entries get internal names
// and copy the signal's driver.
TEST(Declarations, NamesInTwoGroupsKeepTheLayout) {
  struct two_group_case {
    const char* what;
    std::list<std::string> states, next_states;
    std::set<std::string> inputs, outputs, locals;
    std::vector<std::string> expected_states, expected_next_states, expected_equations;
    std::map<std::string, long> idents;  // ident_associe
  };
  const two_group_case cases[] = {
      {"registered output", {"y"}, {"d"}, {"a"}, {"y"}, {},
       {"y@state"}, {"d"}, {"y=y@state"}, {{"y", 0}, {"a", 2}}},
      {"output feeding a latch", {"q"}, {"x"}, {}, {"x"}, {},
       {"q"}, {"x@next"}, {"x@next=x"}, {{"q", 0}, {"x", 2}}},
      {"latch fed by an input", {"q"}, {"a"}, {"a"}, {}, {},
       {"q"}, {"a@next"}, {"a@next=a"}, {{"q", 0}, {"a", 2}}},
      {"shift register", {"q2", "q1"}, {"q1", "x"}, {}, {}, {},
       {"q2", "q1"}, {"q1@next", "x"}, {"q1@next=q1"}, {{"q1", 1}, {"q2", 0}}},
      {"two latches fed by one signal", {"q1", "q2"}, {"d", "d"}, {}, {}, {},
       {"q1", "q2"}, {"d", "d@next"}, {"d@next=d"}, {{"d", 2}}},
      {"latch fed by itself, internal name taken", {"q"}, {"q"}, {}, {}, {"q@next"},
       {"q"}, {"q@next2"}, {"q@next2=q"}, {{"q", 0}, {"q@next", 2}}},
      {"registered output feeding another latch", {"y", "r"}, {"d", "y"}, {}, {"y"}, {},
       {"y@state", "r"}, {"d", "y@next"}, {"y@next=y@state", "y=y@state"}, {{"y", 0}}},
      {"latch output named like an input stays apart", {"a"}, {"d"}, {"a"}, {}, {},
       {"a@state"}, {"d"}, {}, {{"a", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    b_autom_dec dec(c.states, c.next_states, c.inputs, c.outputs, c.locals);
    const int S = dec.nb_state;
    EXPECT_EQ(c.expected_states, names(dec.state_names, S));
    EXPECT_EQ(c.expected_next_states, names(dec.next_state_names, S));
    EXPECT_EQ(std::vector<std::string>(c.inputs.begin(), c.inputs.end()),
              names(dec.input_names, dec.nb_input));
    EXPECT_EQ(std::vector<std::string>(c.outputs.begin(), c.outputs.end()),
              names(dec.output_names, dec.nb_output));
    // Each entry of each block is the variable at its block position.
    bddpp_manager* m = dec.manager_associe();
    ASSERT_EQ(2 * S + dec.nb_input + dec.nb_output + dec.nb_local, m->nb_vars);
    // The arrays are the manager's names; the lookups below read them there.
    EXPECT_EQ(m->names, dec.state_names);
    if (dec.nb_output > 0) {
      EXPECT_EQ(m->names + 2 * S + dec.nb_input, dec.output_names);
    }
    for (int i = 0; i < S; ++i) {
      EXPECT_EQ(i, m->Index_var_by_name(dec.state_names[i]));
      EXPECT_EQ(S + i, m->Index_var_by_name(dec.next_state_names[i]));
    }
    for (int i = 0; i < dec.nb_output; ++i)
      EXPECT_EQ(2 * S + dec.nb_input + i, m->Index_var_by_name(dec.output_names[i]));
    EXPECT_EQ(c.expected_equations, equations(dec.wood));
    for (const auto& [name, index] : c.idents) EXPECT_EQ(index, dec.ident_associe(name)) << name;
  }
}
