// Composition, translation between managers, merge and the BLIF writer.
#include <gtest/gtest.h>

#include <functional>
#include <algorithm>
#include <map>
#include <set>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "b_automaton.h"
#include "big_stack.h"
#include "composition_fixtures.h"
#include "output_capture.h"

namespace {

std::vector<std::string> names(const std::string* array, int count) {
  if (count == 0) return {};
  return std::vector<std::string>(array, array + count);
}

std::string written(const b_automaton& a, int level, const std::string& model) {
  std::ostringstream os;
  a.BLIF_put(os, level, model);
  return os.str();
}

Bddexpression* equation_of(b_automaton* a, const std::string& name) {
  long index = a->manager_associe()->Index_var_by_name(name);
  if (index < 0 || index >= a->wood->Nb_bdd_vars()) return nullptr;
  return a->wood->Exp_table()[index];
}

}  // namespace

TEST(Connector, DefaultsAndCopies) {
  b_automaton_connector none;
  EXPECT_EQ(-1, none.source_instance);
  EXPECT_EQ(-1, none.source_output);
  EXPECT_EQ(-1, none.target_instance);
  EXPECT_EQ(-1, none.target_input);
  b_automaton_connector wire(1, 2, 0, 3);
  none = wire;
  EXPECT_EQ(1, none.source_instance);
  EXPECT_EQ(2, none.source_output);
  EXPECT_EQ(0, none.target_instance);
  EXPECT_EQ(3, none.target_input);
}

// Two machines that feed each other: every name, index, initial value and
// node number of the merged machine, down to the written file.
TEST(Merge, WorkedExampleComesOutExactly) {
  fixture_pair pair = make_feedback_pair();
  b_automaton* merged = merge(pair.first, pair.second);
  ASSERT_NE(nullptr, merged);
  bddpp_manager* m = merged->manager_associe();
  const std::vector<std::string> order = {"inst0_q", "inst1_r", "inst0_d", "inst1_e",
                                          "a",       "z",       "inst0_y", "inst1_x",
                                          "inst0_x", "inst1_y", "inst0_t"};
  ASSERT_EQ(11, m->nb_vars);
  for (long i = 0; i < 11; ++i) EXPECT_EQ(order[i], m->Name_var_by_index(i));
  EXPECT_EQ(2, merged->nb_state);
  EXPECT_EQ((std::vector<std::string>{"a"}), names(merged->input_names, merged->nb_input));
  EXPECT_EQ((std::vector<std::string>{"z"}), names(merged->output_names, merged->nb_output));
  EXPECT_EQ((std::vector<std::string>{"inst0_y", "inst1_x", "inst0_x", "inst1_y", "inst0_t"}),
            names(merged->local_names, merged->nb_local));
  EXPECT_EQ(0, merged->valeur_initiale_state_var(0));
  EXPECT_EQ(1, merged->valeur_initiale_state_var(1));
  EXPECT_EQ(m->Bdd_one(), merged->assertion);
  EXPECT_EQ(m->Bdd_zero(), merged->invariant);
  // Next states and outputs are kept, the wires and the part local are not.
  EXPECT_EQ(1, equation_of(merged, "inst0_d")->user_type);
  EXPECT_EQ(1, equation_of(merged, "z")->user_type);
  EXPECT_EQ(0, equation_of(merged, "inst0_y")->user_type);
  EXPECT_EQ(0, equation_of(merged, "inst0_t")->user_type);

  EXPECT_EQ(feedback_pair_merged_blif("f1_f2"), written(*merged, 0, "f1_f2"));
  for (int level = 1; level <= 3; ++level)
    EXPECT_EQ(feedback_pair_merged_blif("f1_f2"), written(*merged, level, "f1_f2"));
  delete merged;
  pair.release();
}

// The four initial values and the clock pass through the composition: a
// machine without a clock runs on its partner's.
TEST(Merge, InitialValuesAndClockAreKept) {
  model_builder b0({"q"}, {"d"}, {"clk", "a"}, {"x"}, {});
  b0.define("d", b0.var("a"));
  b0.define("x", b0.var("q"));
  model_builder b1({"r", "s"}, {"e", "f"}, {"x"}, {}, {});
  b1.define("e", b1.var("x"));
  b1.define("f", b1.var("r"));
  b_automaton* first = b0.build({2});
  first->clock = latch_clock{"re", "clk", "a.blif:4"};
  b_automaton* second = b1.build({3, 1});
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    b_automaton* m = swapped ? merge(second, first) : merge(first, second);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->clock.type, "re");
    EXPECT_EQ(m->clock.control, "clk");
    std::vector<int> values;
    for (int i = 0; i < m->nb_state; ++i) values.push_back(m->valeur_initiale_state_var(i));
    EXPECT_EQ(values, swapped ? std::vector<int>({3, 1, 2}) : std::vector<int>({2, 3, 1}));
    std::ostringstream os;
    m->BLIF_put(os, 0, "m");
    const std::string text = os.str();
    const std::string p0 = swapped ? "inst1" : "inst0", p1 = swapped ? "inst0" : "inst1";
    EXPECT_NE(text.find(".latch " + p0 + "_d " + p0 + "_q re clk 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".latch " + p1 + "_e " + p1 + "_r re clk 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".latch " + p1 + "_f " + p1 + "_s re clk 1\n"), std::string::npos) << text;
    delete m;
  }
  delete first;
  delete second;
}

TEST(Merge, NullMachineGivesNoResult) {
  fixture_pair pair = make_feedback_pair();
  {
    stderr_capture err;
    EXPECT_EQ(nullptr, merge(nullptr, pair.second));
    EXPECT_EQ(nullptr, merge(pair.first, nullptr));
    EXPECT_EQ("", err.text());
  }
  pair.release();
}

// Emptying the parts while translating changes nothing of the composite,
// leaves the parts their declarations and no equations, and waits for the
// last translation of a part given twice. Dropping them changes nothing
// either: they keep their variables (and their functions, which translate
// after the names are gone), but have null name arrays and a manager
// without names; a part given twice is dropped once.
TEST(Merge, EmptiedOrDroppedPartsGiveTheSameMachine) {
  for (merge_parts mode : {merge_parts::emptied, merge_parts::dropped}) {
    SCOPED_TRACE(mode == merge_parts::emptied ? "emptied" : "dropped");
    const bool dropped = mode == merge_parts::dropped;
    fixture_pair kept = make_feedback_pair();
    fixture_pair parts = make_feedback_pair();
    b_automaton* reference = merge(kept.first, kept.second);
    b_automaton* merged = merge(parts.first, parts.second, {mode});
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(written(*reference, 0, "m"), written(*merged, 0, "m"));
    EXPECT_EQ(reference->manager_associe()->next_node_id, merged->manager_associe()->next_node_id);
    EXPECT_LT(0, kept.first->wood->exp_number());
    for (auto [original, part] : {std::make_pair(kept.first, parts.first),
                                  std::make_pair(kept.second, parts.second)}) {
      EXPECT_EQ(0, part->wood->exp_number());
      EXPECT_TRUE(part->wood->expression_ids.empty());
      for (int i = 0; i < part->wood->Nb_bdd_vars(); ++i) {
        EXPECT_EQ(nullptr, part->wood->Exp_table()[i]);
        EXPECT_TRUE(part->wood->to_vars[i].empty());
      }
      EXPECT_EQ(dropped, part->input_names == nullptr);
      EXPECT_EQ(dropped, part->state_names == nullptr);
      EXPECT_EQ(dropped, part->manager_associe()->names == nullptr);
      EXPECT_EQ(dropped ? "" : original->manager_associe()->Name_var_by_index(2),
                part->manager_associe()->Name_var_by_index(2));
    }
    EXPECT_EQ(kept.first->nb_input, parts.first->nb_input);
    if (!dropped) {
      EXPECT_EQ("a", parts.first->nom_input(0));
    }
    EXPECT_EQ(kept.first->manager_associe()->nb_vars, parts.first->manager_associe()->nb_vars);

    b_automaton* again = merge(kept.first, kept.first);
    fixture_pair fresh = make_feedback_pair();
    b_automaton* again_treated = merge(fresh.first, fresh.first, {mode});
    EXPECT_EQ(written(*again, 0, "m"), written(*again_treated, 0, "m"));
    EXPECT_EQ(0, fresh.first->wood->exp_number());
    for (b_automaton* a : {reference, merged, again, again_treated}) delete a;
    kept.release();
    parts.release();
    fresh.release();
  }
}

// Each part is told once that it may go: right after its equations when its
// conditions are constants (as a read machine's), else once the composite
// is complete. Releasing it there changes nothing of the composite.
TEST(Merge, PartsAreToldOnceWhenTheCompositeIsDoneWithThem) {
  struct outcome {
    std::string text;
    long long next_id;
  };
  auto reference = [](fixture_pair pair) {
    b_automaton* merged = merge(pair.first, pair.second);
    outcome o{written(*merged, 0, "m"), merged->manager_associe()->next_node_id};
    delete merged;
    pair.release();
    return o;
  };
  auto with_conditions = [](fixture_pair pair) {
    pair.first->assertion = pair.b0->m->Bdd_or(pair.b0->var("a"), pair.b0->var("q"));
    pair.second->invariant = pair.b1->var("r");
    return pair;
  };
  struct row {
    const char* what;
    std::function<fixture_pair()> make;
    bool first_told_early;
  };
  const row rows[] = {
      {"constant conditions", make_feedback_pair, true},
      {"conditions on variables", [&] { return with_conditions(make_feedback_pair()); }, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const outcome expected = reference(r.make());
    fixture_pair pair = r.make();
    std::vector<std::string> told;
    auto done = [&](b_automaton* part) {
      const bool first = part == pair.first;
      // When the first part goes, the second is translated yet or not.
      if (first) {
        EXPECT_EQ(r.first_told_early, pair.second->wood->exp_number() > 0);
      }
      told.push_back(first ? "first" : "second");
      // Released the way a run releases a read machine.
      delete part;
      (first ? pair.first : pair.second) = nullptr;
      model_builder*& builder = first ? pair.b0 : pair.b1;
      delete builder;
      builder = nullptr;
    };
    b_automaton* merged = merge(pair.first, pair.second, {merge_parts::emptied, done});
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), told);
    EXPECT_EQ(expected.text, written(*merged, 0, "m"));
    EXPECT_EQ(expected.next_id, merged->manager_associe()->next_node_id);
    delete merged;
    pair.release();
  }

  // A part given twice is told once, after its last translation.
  fixture_pair pair = make_feedback_pair();
  b_automaton* again = merge(pair.first, pair.first);
  const std::string expected = written(*again, 0, "m");
  delete again;
  int calls = 0;
  b_automaton* twice = merge(pair.first, pair.first,
                             {merge_parts::emptied, [&](b_automaton* part) {
                                EXPECT_EQ(pair.first, part);
                                ++calls;
                              }});
  EXPECT_EQ(1, calls);
  EXPECT_EQ(expected, written(*twice, 0, "m"));
  delete twice;
  pair.release();
}

// The composite's name arrays are its manager's names; they stay valid when
// the manager grows later.
TEST(Composition, NameArraysAreTheManagersNamesAndSurviveItsGrowth) {
  fixture_pair pair = make_feedback_pair();
  b_automaton* merged = merge(pair.first, pair.second);
  bddpp_manager* m = merged->manager_associe();
  EXPECT_EQ(m->names, merged->state_names);
  EXPECT_EQ(m->names + 2 * merged->nb_state, merged->input_names);
  const std::string before = written(*merged, 0, "m");
  const std::vector<std::string> locals = names(merged->local_names, merged->nb_local);
  for (int i = 0; i < 100; ++i) m->New_var_last("extra" + std::to_string(i));
  EXPECT_NE(m->names, merged->state_names);
  EXPECT_EQ(locals, names(merged->local_names, merged->nb_local));
  EXPECT_EQ("a", merged->nom_input(0));
  EXPECT_EQ("z", merged->nom_output(0));
  EXPECT_EQ(before, written(*merged, 0, "m"));
  delete merged;
  pair.release();
}

// The conditions are translated after the equations; with the parts emptied
// that happens without the translations stored for the equations, and must
// find the same nodes (ids included) where it shares them.
TEST(Merge, EmptiedPartsTranslateSharedConditionsToTheSameNodes) {
  auto build = [](model_builder& p0, model_builder& p1) {
    const bdd aq = p0.m->Bdd_and(p0.var("a"), p0.var("q"));
    p0.define("t", aq);
    p0.define("d", p0.m->Bdd_or(p0.var("y"), p0.var("t")));
    p0.define("x", p0.m->Bdd_xor(p0.var("q"), p0.var("a")));
    p1.define("e", p1.m->Bdd_or(p1.var("r"), p1.var("x")));
    p1.define("y", p1.m->Bdd_and(p1.var("r"), p1.var("x")));
    return std::make_pair(
        p0.build({0}, p0.m->Bdd_or(aq, p0.m->Bdd_and(p0.var("y"), p0.var("d"))),
                 p0.m->Bdd_xor(p0.var("q"), p0.var("a"))),
        p1.build({1}, p1.m->Bdd_and(p1.var("r"), p1.var("x")), p1.m->Bdd_one()));
  };
  std::string text[2];
  long long ids[2][3];
  for (int emptied = 0; emptied < 2; ++emptied) {
    model_builder p0({"q"}, {"d"}, {"a", "y"}, {"x"}, {"t"});
    model_builder p1({"r"}, {"e"}, {"x"}, {"y"}, {});
    auto parts = build(p0, p1);
    b_automaton* merged = merge(parts.first, parts.second,
                                {emptied ? merge_parts::emptied : merge_parts::kept});
    text[emptied] = written(*merged, 0, "m");
    ids[emptied][0] = merged->assertion.node()->node_id;
    ids[emptied][1] = merged->invariant.node()->node_id;
    ids[emptied][2] = merged->manager_associe()->next_node_id;
    delete merged;
    delete parts.first;
    delete parts.second;
  }
  EXPECT_EQ(text[0], text[1]);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ids[0][k], ids[1][k]) << k;
}

// Side by side without wires: prefixed internal signals, a shared input, an
// output both parts drive merged by OR, and a part without latches.
TEST(Composition, SharedInputsAndOutputsOfTheSameName) {
  model_builder p0({"q"}, {"d"}, {"clk_en", "a"}, {"y"}, {"t"});
  p0.define("d", p0.var("t"));
  p0.define("t", p0.m->Bdd_and(p0.var("a"), p0.var("q")));
  p0.define("y", p0.var("q"));
  model_builder p1({}, {}, {"clk_en", "b"}, {"y"}, {});
  p1.define("y", p1.m->Bdd_and(p1.var("b"), p1.var("clk_en")));
  b_automaton* a0 = p0.build({1});
  b_automaton* a1 = p1.build({});

  b_automaton* parts[2] = {a0, a1};
  const std::string prefixes[2] = {"inst0", "inst1"};
  b_automaton composite(2, parts, prefixes, 0, nullptr);
  EXPECT_EQ((std::vector<std::string>{"inst0_q"}), names(composite.state_names, 1));
  EXPECT_EQ((std::vector<std::string>{"inst0_d"}), names(composite.next_state_names, 1));
  EXPECT_EQ((std::vector<std::string>{"a", "clk_en", "b"}),
            names(composite.input_names, composite.nb_input));
  EXPECT_EQ((std::vector<std::string>{"y"}), names(composite.output_names, composite.nb_output));
  EXPECT_EQ((std::vector<std::string>{"inst0_t"}),
            names(composite.local_names, composite.nb_local));
  bddpp_manager* m = composite.manager_associe();
  auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
  EXPECT_EQ(m->Bdd_or(var("inst0_q"), m->Bdd_and(var("b"), var("clk_en"))),
            equation_of(&composite, "y")->bdd_exp);
  EXPECT_EQ(1, equation_of(&composite, "y")->user_type);
  EXPECT_EQ(var("inst0_t"), equation_of(&composite, "inst0_d")->bdd_exp);
  EXPECT_EQ(1, composite.valeur_initiale_state_var(0));
  // Parts built without conditions give a composite without them.
  EXPECT_EQ(nullptr, composite.assertion.node());
  EXPECT_EQ(nullptr, composite.invariant.node());

  b_automaton* only[1] = {a1};
  b_automaton latchless(1, only, prefixes, 0, nullptr);
  EXPECT_EQ(0, latchless.nb_state);
  const std::string frame = ".model m\n.inputs b clk_en\n.outputs y\n\n";
  EXPECT_EQ(frame, written(latchless, 0, "m").substr(0, frame.size()));
  delete a0;
  delete a1;
}

// An output both parts drive that one of them reads: each part's readers
// read its own value, a local under its prefix, and only the output ORs
// them. A part that names the output without driving it reads the output;
// with a single driver nothing is ORed and nothing kept apart.
TEST(Composition, AnOutputBothDriveAndOneReadsKeepsEachPartsOwnValue) {
  model_builder p0({"q"}, {"d"}, {"a"}, {"y", "z"}, {});
  p0.define("y", p0.var("a"));
  p0.define("z", p0.m->Bdd_not(p0.var("y")));
  p0.define("d", p0.var("y"));  // a latch fed by it
  model_builder p1({}, {}, {"b"}, {"y"}, {});
  p1.define("y", p1.var("b"));
  model_builder p2({}, {}, {"c"}, {"w", "y"}, {});  // names y, does not drive it
  p2.define("w", p2.m->Bdd_and(p2.var("c"), p2.var("y")));
  b_automaton* a0 = p0.build({0});
  b_automaton* a1 = p1.build({});
  b_automaton* a2 = p2.build({});
  const std::string prefixes[3] = {"inst0", "inst1", "inst2"};
  {
    b_automaton* parts[3] = {a0, a1, a2};
    b_automaton composite(3, parts, prefixes, 0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"y", "z", "w"}),
              names(composite.output_names, composite.nb_output));
    EXPECT_EQ((std::vector<std::string>{"inst0_y", "inst1_y"}),
              names(composite.local_names, composite.nb_local));
    bddpp_manager* m = composite.manager_associe();
    auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
    EXPECT_EQ(m->Bdd_or(var("inst0_y"), var("inst1_y")), equation_of(&composite, "y")->bdd_exp);
    EXPECT_EQ(1, equation_of(&composite, "y")->user_type);
    EXPECT_EQ(var("a"), equation_of(&composite, "inst0_y")->bdd_exp);
    EXPECT_EQ(var("b"), equation_of(&composite, "inst1_y")->bdd_exp);
    EXPECT_EQ(m->Bdd_not(var("inst0_y")), equation_of(&composite, "z")->bdd_exp);
    EXPECT_EQ(var("inst0_y"), equation_of(&composite, "inst0_d")->bdd_exp);
    EXPECT_EQ(m->Bdd_and(var("c"), var("y")), equation_of(&composite, "w")->bdd_exp);
    const long y = m->Index_var_by_name("y");
    EXPECT_EQ(b_automaton::from_several_parts, composite.equation_sources.at(y));
    EXPECT_EQ(0, composite.equation_sources.at(m->Index_var_by_name("inst0_y")));
  }
  {
    // y driven by the first part alone: read as it was.
    b_automaton* parts[2] = {a0, a2};
    b_automaton composite(2, parts, prefixes, 0, nullptr);
    EXPECT_EQ(0, composite.nb_local);
    bddpp_manager* m = composite.manager_associe();
    auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
    EXPECT_EQ(var("a"), equation_of(&composite, "y")->bdd_exp);
    EXPECT_EQ(m->Bdd_not(var("y")), equation_of(&composite, "z")->bdd_exp);
  }
  delete a0;
  delete a1;
  delete a2;
}

// A signal named like a prefixed internal one must stay a signal of its own.
TEST(Composition, ExternalNamesWinOverPrefixedInternalNames) {
  model_builder p0({"q"}, {"d"}, {"a"}, {"x"}, {"t"});
  p0.define("t", p0.m->Bdd_and(p0.var("a"), p0.var("q")));
  p0.define("d", p0.var("t"));
  p0.define("x", p0.var("q"));
  // An input literally called inst0_t and an output called inst0_q.
  model_builder p1({}, {}, {"inst0_t"}, {"inst0_q"}, {});
  p1.define("inst0_q", p1.m->Bdd_not(p1.var("inst0_t")));
  b_automaton* a0 = p0.build({0});
  b_automaton* a1 = p1.build({});
  b_automaton* merged = merge(a0, a1);
  ASSERT_NE(nullptr, merged);
  EXPECT_EQ((std::vector<std::string>{"a", "inst0_t"}),
            names(merged->input_names, merged->nb_input));
  EXPECT_EQ((std::vector<std::string>{"x", "inst0_q"}),
            names(merged->output_names, merged->nb_output));
  EXPECT_EQ((std::vector<std::string>{"inst0_q@1"}), names(merged->state_names, 1));
  EXPECT_EQ((std::vector<std::string>{"inst0_t@1"}),
            names(merged->local_names, merged->nb_local));
  bddpp_manager* m = merged->manager_associe();
  auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
  EXPECT_EQ(m->Bdd_and(var("a"), var("inst0_q@1")), equation_of(merged, "inst0_t@1")->bdd_exp);
  EXPECT_EQ(var("inst0_t@1"), equation_of(merged, "inst0_d")->bdd_exp);
  EXPECT_EQ(var("inst0_q@1"), equation_of(merged, "x")->bdd_exp);
  EXPECT_EQ(m->Bdd_not(var("inst0_t")), equation_of(merged, "inst0_q")->bdd_exp);
  delete merged;
  delete a0;
  delete a1;
}

// Each kind of clash on its own: a local named like an input of the other
// machine, and a register named like an output of the other machine.
TEST(Composition, ALocalOrARegisterAloneNamedLikeAnExternalSignalIsRenamed) {
  {
    model_builder p0({}, {}, {"a"}, {"x"}, {"t", "u"});
    p0.define("t", p0.var("a"));
    p0.define("u", p0.m->Bdd_not(p0.var("t")));
    p0.define("x", p0.var("u"));
    model_builder p1({}, {}, {"inst0_t"}, {"y"}, {});
    p1.define("y", p1.var("inst0_t"));
    b_automaton* a0 = p0.build({});
    b_automaton* a1 = p1.build({});
    b_automaton* merged = merge(a0, a1);
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ((std::vector<std::string>{"a", "inst0_t"}),
              names(merged->input_names, merged->nb_input));
    EXPECT_EQ((std::vector<std::string>{"inst0_t@1", "inst0_u"}),
              names(merged->local_names, merged->nb_local));
    delete merged;
    delete a0;
    delete a1;
  }
  {
    model_builder p0({"q"}, {"d"}, {"a"}, {"x"}, {});
    p0.define("d", p0.var("a"));
    p0.define("x", p0.var("q"));
    model_builder p1({}, {}, {"b"}, {"inst0_q"}, {});
    p1.define("inst0_q", p1.var("b"));
    b_automaton* a0 = p0.build({0});
    b_automaton* a1 = p1.build({});
    b_automaton* merged = merge(a0, a1);
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ((std::vector<std::string>{"inst0_q@1"}), names(merged->state_names, 1));
    EXPECT_EQ((std::vector<std::string>{"x", "inst0_q"}),
              names(merged->output_names, merged->nb_output));
    delete merged;
    delete a0;
    delete a1;
  }
}

TEST(Composition, ConditionsAreTranslatedAndConjoined) {
  model_builder p0({"q"}, {"d"}, {"a"}, {}, {});
  model_builder p1({"r"}, {"e"}, {"a"}, {}, {});
  b_automaton* a0 = p0.build({0}, p0.m->Bdd_one(), p0.m->Bdd_zero());
  b_automaton* a1 = p1.build({0}, p1.m->Bdd_one(), p1.m->Bdd_zero());
  b_automaton* parts[2] = {a0, a1};
  const std::string prefixes[2] = {"inst0", "inst1"};
  {
    b_automaton constants(2, parts, prefixes, 0, nullptr);
    EXPECT_EQ(constants.manager_associe()->Bdd_one(), constants.assertion);
    EXPECT_EQ(constants.manager_associe()->Bdd_zero(), constants.invariant);
  }
  a0->assertion = p0.m->Bdd_or(p0.var("a"), p0.var("q"));
  a1->assertion = p1.m->Bdd_not(p1.var("r"));
  b_automaton composite(2, parts, prefixes, 0, nullptr);
  bddpp_manager* m = composite.manager_associe();
  auto var = [&](const char* n) { return m->Bdd_var_by_name(n); };
  EXPECT_EQ(m->Bdd_and(m->Bdd_or(var("a"), var("inst0_q")), m->Bdd_not(var("inst1_r"))),
            composite.assertion);
  delete a0;
  delete a1;
}

// The translation shares work between paths, and yet creates exactly the
// nodes, in exactly the order, of the plain recursion on every path.
TEST(Isomorphe, MemoisedTranslationNumbersNodesLikeThePlainRecursion) {
  std::mt19937 random(7);
  for (int round = 0; round < 30; ++round) {
    const int nvars = 7;
    model_builder source({}, {}, {"v0", "v1", "v2", "v3", "v4", "v5", "v6"}, {}, {});
    // A random function: OR of random products.
    bdd f = source.m->Bdd_zero();
    for (int p = 0; p < 6; ++p) {
      bdd product = source.m->Bdd_one();
      for (int v = 0; v < nvars; ++v) {
        int pick = random() % 3;
        bdd lit = source.m->Bdd_var_by_index(v);
        if (pick == 0) product = source.m->Bdd_and(product, lit);
        if (pick == 1) product = source.m->Bdd_and(product, source.m->Bdd_not(lit));
      }
      f = source.m->Bdd_or(f, product);
    }
    if (round % 2) f = source.m->Bdd_not(f);
    // A permutation of the variables, so the target order differs.
    std::vector<int> map = {0, 1, 2, 3, 4, 5, 6};
    std::shuffle(map.begin(), map.end(), random);
    b_automaton* a = source.build({});

    auto fresh_target = [&](bddpp_manager& t) {
      for (int v = 0; v < nvars; ++v) t.New_var_last("w" + std::to_string(v));
    };
    bddpp_manager plain, memoised;
    fresh_target(plain);
    fresh_target(memoised);
    std::function<bdd(const bdd&)> literal = [&](const bdd& g) -> bdd {
      bddpp_manager* s = source.m;
      if (s->Bdd_is_tautology(g, 0)) return plain.Bdd_zero();
      if (s->Bdd_is_tautology(g, 1)) return plain.Bdd_one();
      long v = s->Bdd_if_index(s->Bdd_if(g));
      bdd t = literal(s->Bdd_then(g));
      bdd e = literal(s->Bdd_else(g));
      bdd x = plain.Bdd_var_by_index(map[v]);
      bdd nx = plain.Bdd_not(x);
      bdd low = plain.Bdd_and(nx, e);
      bdd high = plain.Bdd_and(x, t);
      return plain.Bdd_or(low, high);
    };
    bdd expected = literal(f);
    bdd_isomorphe_cache cache;
    bdd got = a->bdd_isomorphe(&memoised, f, map.data(), &cache);
    // Again with the same cache: nothing new.
    bdd again = a->bdd_isomorphe(&memoised, f, map.data(), &cache);
    EXPECT_EQ(got, again);
    EXPECT_EQ(plain.next_node_id, memoised.next_node_id);
    ASSERT_EQ(expected.link_type(), got.link_type());
    EXPECT_EQ(expected.node()->node_id, got.node()->node_id);
    // The intermediate products bear the same ids too: asking both targets
    // for them again, in one order, finds them (or makes them) alike.
    std::function<void(const bdd&, const bdd&)> same_products = [&](const bdd& g,
                                                                   const bdd& h) {
      if (memoised.Bdd_is_tautology(g, 0) || memoised.Bdd_is_tautology(g, 1)) return;
      ASSERT_EQ(memoised.Bdd_if_index(g), plain.Bdd_if_index(h));
      const bdd gx = memoised.Bdd_if(g), hx = plain.Bdd_if(h);
      const bdd g_low = memoised.Bdd_and(memoised.Bdd_not(gx), memoised.Bdd_else(g));
      const bdd h_low = plain.Bdd_and(plain.Bdd_not(hx), plain.Bdd_else(h));
      const bdd g_high = memoised.Bdd_and(gx, memoised.Bdd_then(g));
      const bdd h_high = plain.Bdd_and(hx, plain.Bdd_then(h));
      EXPECT_EQ(g_low.node()->node_id, h_low.node()->node_id);
      EXPECT_EQ(g_high.node()->node_id, h_high.node()->node_id);
      same_products(memoised.Bdd_then(g), plain.Bdd_then(h));
      same_products(memoised.Bdd_else(g), plain.Bdd_else(h));
    };
    same_products(got, expected);
    EXPECT_EQ(plain.next_node_id, memoised.next_node_id);
    EXPECT_EQ(bdd(), a->bdd_isomorphe(&memoised, bdd(), map.data()));
    delete a;
  }
}

TEST(Isomorphe, ManyReconvergentPathsTranslateQuickly) {
  // The parity of 200 variables has 2^200 paths and 400 nodes.
  const int n = 200;
  std::set<std::string> inputs;
  for (int v = 0; v < n; ++v) inputs.insert("v" + std::to_string(1000 + v));
  model_builder source({}, {}, inputs, {}, {});
  bdd parity = source.m->Bdd_zero();
  for (int v = n - 1; v >= 0; --v) parity = source.m->Bdd_xor(source.m->Bdd_var_by_index(v), parity);
  b_automaton* a = source.build({});
  std::vector<int> identity(n);
  for (int v = 0; v < n; ++v) identity[v] = v;
  bddpp_manager target;
  for (int v = 0; v < n; ++v) target.New_var_last("w" + std::to_string(v));
  bdd translated;
  run_on_big_stack([&] {
    translated = a->bdd_isomorphe(&target, parity, identity.data());
    return 0;
  });
  bdd expected = target.Bdd_zero();
  for (int v = n - 1; v >= 0; --v) expected = target.Bdd_xor(target.Bdd_var_by_index(v), expected);
  EXPECT_EQ(expected, translated);
  delete a;
}

// The cache keeps its entries in a hash table, then (once they are an eighth
// of the source's node ids) in an array by node id, with the table again for nodes
// made after that. Whatever the place, an edge finds exactly what was stored
// for it, in either polarity, and nothing else.
TEST(Isomorphe, CacheFindsEachEdgeBeforeAndAfterMovingToTheArray) {
  for (bool sparse_ids : {false, true}) {
    SCOPED_TRACE(sparse_ids ? "ids with a large gap" : "dense ids");
    bddpp_manager source;
    for (int v = 0; v < 64; ++v) source.New_var_last("v" + std::to_string(v));
    // A source whose numbering has a gap of 2^40 unbuilt ids (as a
    // composite's numbered comparisons leave) must never be held by id.
    if (sparse_ids) source.next_node_id += 1LL << 40;
    std::vector<bdd> nodes;
    for (int v = 0; v + 1 < 64; ++v)
      nodes.push_back(source.Bdd_and(source.Bdd_var_by_index(v), source.Bdd_var_by_index(v + 1)));
    bdd_isomorphe_cache cache;
    std::map<std::pair<int, const bdd_node*>, std::uintptr_t> stored;
    auto value_for = [](std::size_t i, int link) { return (i * 2 + (link < 0 ? 1 : 0) + 1) * 8; };
    auto store = [&](std::size_t i, int link) {
      cache.insert(link, nodes[i].node(), value_for(i, link), source);
      stored[{link, nodes[i].node()}] = value_for(i, link);
    };
    auto check_all = [&] {
      EXPECT_EQ(stored.size(), cache.size());
      for (std::size_t i = 0; i < nodes.size(); ++i)
        for (int link : {1, -1}) {
          auto it = stored.find({link, nodes[i].node()});
          EXPECT_EQ(it == stored.end() ? 0 : it->second, cache.find(link, nodes[i].node()))
              << "node " << i << " link " << link;
        }
    };
    for (std::size_t i = 0; i < 10; ++i) store(i, 1);
    check_all();
    // Past an eighth of the ids (both polarities of every node built so far).
    for (std::size_t i = 0; i < nodes.size(); ++i) store(i, -1);
    for (std::size_t i = 10; i < nodes.size(); ++i) store(i, 1);
    check_all();
    // Storing an edge again replaces its value and adds no entry.
    cache.insert(1, nodes[3].node(), 8 * 1000, source);
    stored[{1, nodes[3].node()}] = 8 * 1000;
    check_all();
    // Nodes the source makes afterwards are stored and found as well.
    for (int v = 0; v + 2 < 64; ++v)
      nodes.push_back(source.Bdd_or(source.Bdd_var_by_index(v), source.Bdd_var_by_index(v + 2)));
    check_all();
    for (std::size_t i = 63; i < nodes.size(); i += 2) store(i, -1);
    check_all();
  }
}

TEST(Isomorphe, DeepFunctionsTranslateOnTheBigStack) {
  // One path through 100,000 variables: as deep as a diagram gets.
  const int n = 100000;
  std::set<std::string> inputs;
  for (int v = 0; v < n; ++v) inputs.insert("v" + std::to_string(1000000 + v));
  model_builder source({}, {}, inputs, {}, {});
  bdd all = source.m->Bdd_one();
  for (int v = n - 1; v >= 0; --v) all = source.m->Bdd_and(source.m->Bdd_var_by_index(v), all);
  b_automaton* a = source.build({});
  std::vector<int> identity(n);
  for (int v = 0; v < n; ++v) identity[v] = v;
  bddpp_manager target;
  for (int v = 0; v < n; ++v) target.New_var_last("w" + std::to_string(v));
  bdd translated;
  run_on_big_stack([&] {
    translated = a->bdd_isomorphe(&target, all, identity.data());
    return 0;
  });
  ASSERT_NE(nullptr, translated.node());
  EXPECT_EQ(0, target.Bdd_if_index(translated));
  EXPECT_EQ(source.m->Nb_nodes(), target.Nb_nodes());
  delete a;
}

// A translated function that needs a node the search only numbered: NOT l1
// OR l2 is the node "l1 ? l2 : 1" that comparing l1 with l2 made.
TEST(Composition, ATranslationFindsANumberedComparisonNode) {
  model_builder part({}, {}, {"a"}, {}, {"l1", "l2", "l3"});
  part.define("l1", part.var("a"));
  part.define("l2", part.m->Bdd_not(part.var("a")));
  part.define("l3", part.m->Bdd_or(part.m->Bdd_not(part.var("l1")), part.var("l2")));
  b_automaton* a = part.build({});
  const std::string prefixes[1] = {"inst0"};
  std::string texts[2];
  for (int deferred = 0; deferred < 2; ++deferred) {
    bddpp_manager::Set_deferred_comparisons_default(deferred == 1);
    b_automaton composite(1, &a, prefixes, 0, nullptr);
    std::ostringstream os;
    composite.BLIF_put(os, 0, "m");
    texts[deferred] = os.str();
  }
  bddpp_manager::Set_deferred_comparisons_default(true);
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_NE(std::string::npos,
            texts[1].find(".names inst0_l1 node_4 node_1 node_6\n11- 1\n0-1 1\n\n"
                          ".names node_6 inst0_l3\n"))
      << texts[1];
  delete a;
}
