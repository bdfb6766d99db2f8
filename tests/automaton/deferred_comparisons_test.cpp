// Merges give the same bytes whether the comparisons of the equation search
// are built node by node or only numbered.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "big_stack.h"
#include "composition_fixtures.h"
#include "parse_blif.h"

namespace {

// A machine read from BLIF text, owned by the test.
struct read_machine {
  b_autom_dec* dec = nullptr;
  b_automaton* automaton = nullptr;
  // The automaton is deleted before the declarations it was parsed with. After a failed parse it
  // is still null, and deleting null does nothing, so this works for either outcome.
  void release() {
    delete automaton;
    delete dec;
  }
};

// Goes through a real file because preparse takes a path. One parser object serves all calls, so
// what this call lends to it or takes from it must be detached before returning.
read_machine read_text(const std::string& text) {
  const std::string path = make_temp_dir() + "/m.blif";
  write_file(path, text);
  static class_blif_parser* reader = new class_blif_parser();
  std::ifstream in(path);
  std::ostringstream log;
  blifFlexLexer scanner(&in, &log);
  reader->scanner = &scanner;
  reader->preparse(path.c_str());
  // The scanner is pointed back at the start of its input stream after preparse and before parse
  // does the actual reading.
  scanner.yyrestart(&in);
  read_machine m;
  const int status = reader->parse(log, 1);
  // The declarations pass to the caller even when parsing failed, so release still has them to
  // free.
  m.dec = reader->declarations;
  delete[] reader->initial_values;
  // Nulling the pointer keeps the next call on the shared parser from seeing an array that is
  // already freed. The scanner below is cleared because it points at a local of this call.
  reader->initial_values = nullptr;
  reader->scanner = nullptr;
  if (status == 0) m.automaton = reader->automaton;
  EXPECT_EQ(0, status) << text;
  return m;
}

// Merges the same two machines under the given setting and returns the BLIF text. The setting is a
// static default, so it must be in place before merge runs, and it is put back to true for the
// tests that follow.
std::string merged_text(b_automaton* a, b_automaton* b, bool deferred) {
  bddpp_manager::Set_deferred_comparisons_default(deferred);
  std::ostringstream os;
  run_on_big_stack([&] {
    b_automaton* merged = merge(a, b);
    merged->BLIF_put(os, 0, "m");
    delete merged;
    return 0;
  });
  bddpp_manager::Set_deferred_comparisons_default(true);
  return os.str();
}

void expect_same_both_ways(const std::string& first, const std::string& second) {
  std::string literal, deferred;
  read_machine a = read_text(first), b = read_text(second);
  ASSERT_NE(nullptr, a.automaton);
  ASSERT_NE(nullptr, b.automaton);
  literal = merged_text(a.automaton, b.automaton, false);
  deferred = merged_text(a.automaton, b.automaton, true);
  EXPECT_EQ(literal, deferred);
  b.release();
  a.release();
}

// A random machine over the shared names s0..s7 (so that the two machines
// wire, share inputs and drive outputs of the same name), with latches and
// locals, every signal defined from signals defined before it.
std::string random_machine(std::mt19937& random, const std::string& name) {
  // The input c is present in every machine, so sources is never empty and the modulo by its size
  // below is defined.
  std::vector<std::string> inputs = {"c"}, outputs, sources;
  for (int s = 0; s < 8; ++s) {
    // A pick of 2 leaves the name out of this machine, so a shared name may be an input, an output
    // or absent on either side.
    const int pick = random() % 3;
    if (pick == 0) inputs.push_back("s" + std::to_string(s));
    if (pick == 1) outputs.push_back("s" + std::to_string(s));
  }
  std::ostringstream text;
  text << ".model " << name << "\n.inputs";
  for (const auto& s : inputs) text << ' ' << s;
  text << '\n';
  if (!outputs.empty()) {
    text << ".outputs";
    for (const auto& s : outputs) text << ' ' << s;
    text << '\n';
  }
  sources = inputs;
  const int latches = random() % 4;
  std::vector<std::string> defined;
  for (int k = 0; k < latches; ++k) {
    text << ".latch n" << k << " q" << k << ' ' << random() % 2 << '\n';
    // A latch output can be read at once, while its data input n is queued to be defined later.
    // Feedback can therefore pass through a latch but never forms a combinational loop.
    sources.push_back("q" + std::to_string(k));
    defined.push_back("n" + std::to_string(k));
  }
  for (int k = 0; k < 4; ++k) defined.push_back("l" + std::to_string(k));
  for (const auto& s : outputs) defined.push_back(s);
  std::shuffle(defined.begin(), defined.end(), random);
  for (const auto& target : defined) {
    // With c as the only source the width is 1 + random() % 1, which is 1; with three or more
    // sources it is 1 to 3.
    const int width = 1 + random() % std::min<int>(3, sources.size());
    std::vector<std::string> fanin;
    for (int k = 0; k < width; ++k) fanin.push_back(sources[random() % sources.size()]);
    // Sorting puts repeats side by side for unique: s2, c, s2 becomes c, s2, so no signal is
    // listed twice in one table.
    std::sort(fanin.begin(), fanin.end());
    fanin.erase(std::unique(fanin.begin(), fanin.end()), fanin.end());
    text << ".names";
    for (const auto& s : fanin) text << ' ' << s;
    text << ' ' << target << '\n';
    const int rows = 1 + random() % 3;
    for (int r = 0; r < rows; ++r) {
      for (std::size_t k = 0; k < fanin.size(); ++k) text << "01-"[random() % 3];
      text << " 1\n";
    }
    // Added only after its table is written, so no target can read itself or one defined later.
    sources.push_back(target);
  }
  text << ".end\n";
  return text.str();
}

}  // namespace

// A translated function that needs a node the search only numbered: NOT l1
// OR l2 is the node "l1 ? l2 : 1" that comparing l1 with l2 made.
TEST(DeferredComparisons, ATranslationFindsANumberedComparisonNode) {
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
  // Equality alone would pass if both texts were wrong in the same way. The rows read: if l1 is 1
  // take node_4, otherwise node_1, which is the "l1 ? l2 : 1" shape.
  EXPECT_NE(std::string::npos,
            texts[1].find(".names inst0_l1 node_4 node_1 node_6\n11- 1\n0-1 1\n\n"
                          ".names node_6 inst0_l3\n"))
      << texts[1];
  delete a;
}

// All rounds draw from one generator with a fixed seed, so replaying a failing round needs the
// draws of the rounds before it.
TEST(DeferredComparisons, RandomPairsGiveTheSameFile) {
  std::mt19937 random(2026);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    expect_same_both_ways(random_machine(random, "a"), random_machine(random, "b"));
  }
}

TEST(DeferredComparisons, BenchmarkPairsGiveTheSameFile) {
  const std::string bench = FSMFUSE_BENCHMARKS_DIR;
  const char* pairs[][2] = {
      {"iscas89/s1196", "iscas89/s1238"},
      {"itc99/b01", "itc99/b06"},
      {"mcnc_fsm/bbara", "mcnc_fsm/bbsse"},
      {"iscas89/s953", "iscas89/s641"},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    expect_same_both_ways(read_file(bench + "/" + pair[0] + ".blif"),
                          read_file(bench + "/" + pair[1] + ".blif"));
  }
}
