// The merge against the two machines composed by a plain interpreter, on
// machines built from fixed byte strings and on hand-made pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "machine_pair.h"

namespace {

using fuzz::pair_verdict;

fuzz::pair_result check_bytes(const std::vector<std::uint8_t>& bytes) {
  return fuzz::check_machine_pair(fuzz::make_machine_pair(bytes.data(), bytes.size()));
}

// Bytes of a fixed generator: the same machines on every run.
TEST(MergeCheck, FixedSeedsAgreeWithTheComposedMachines) {
  std::mt19937 generator(20261214);
  int compared = 0;
  const int seeds = 2000;
  for (int seed = 0; seed < seeds; ++seed) {
    std::vector<std::uint8_t> bytes(16 + generator() % 160);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(generator());
    const fuzz::pair_result result = check_bytes(bytes);
    ASSERT_NE(result.verdict, pair_verdict::disagree) << "seed " << seed << ": " << result.detail;
    if (result.verdict == pair_verdict::agree) ++compared;
  }
  // Pairs with a combinational loop are skipped; most must be compared, or
  // the check would pass without checking.
  EXPECT_GT(compared, seeds / 2);
}

fuzz::cover make_cover(std::vector<std::string> reads, std::string drives,
                       std::vector<std::string> rows, bool off_set = false) {
  fuzz::cover c;
  c.reads = std::move(reads);
  c.drives = std::move(drives);
  c.rows = std::move(rows);
  c.off_set = off_set;
  return c;
}

fuzz::machine make_machine(std::vector<std::string> inputs, std::vector<std::string> outputs,
                           std::vector<fuzz::latch> latches, std::vector<fuzz::cover> covers) {
  fuzz::machine m{std::move(inputs), std::move(outputs), std::move(latches), std::move(covers), {}};
  for (std::size_t k = 0; k < m.latches.size(); ++k) m.order.push_back(-1 - static_cast<int>(k));
  for (std::size_t k = 0; k < m.covers.size(); ++k) m.order.push_back(static_cast<int>(k));
  return m;
}

fuzz::machine_pair make_pair(fuzz::machine first, fuzz::machine second,
                             std::vector<std::string> input_names, int cycles) {
  fuzz::machine_pair pair{std::move(first), std::move(second), std::move(input_names), {}};
  std::uint32_t bits = 0x9e3779b9u;
  for (int t = 0; t < cycles; ++t) {
    std::string values;
    for (std::size_t i = 0; i < pair.input_names.size(); ++i, bits = bits * 1664525u + 1013904223u)
      values += (bits >> 31) ? '1' : '0';
    pair.stimuli.push_back(values);
  }
  return pair;
}

// Every rule of the composition at once: a wire each way through latches,
// a shared input, an output both drive (ORed), an off-set cover, an empty
// cover, a registered output and a latch that starts at 1.
TEST(MergeCheck, HandMadePairUsingEveryCompositionRule) {
  const fuzz::machine first = make_machine(
      {"en", "b"}, {"y", "q"}, {{"d", "q", 1}},
      {make_cover({"en", "b"}, "d", {"11"}, true), make_cover({"q", "en"}, "y", {"1-", "01"}),
       make_cover({}, "u0", {})});
  const fuzz::machine second = make_machine(
      {"en", "q"}, {"y", "z"}, {{"en", "r", 0}, {"z", "s", 0}},
      {make_cover({"q", "r"}, "y", {"10"}), make_cover({"s"}, "z", {"0"})});
  const fuzz::pair_result result =
      fuzz::check_machine_pair(make_pair(first, second, {"b", "en"}, 40));
  EXPECT_EQ(result.verdict, pair_verdict::agree) << result.detail;
}

// The same pair written as a hierarchy (one instance of a model holding the
// machine) and with its buffers as .conn lines: the same machines.
TEST(MergeCheck, HandMadePairAsHierarchyAndConnections) {
  for (int forms = 0; forms < 16; ++forms) {
    fuzz::machine first = make_machine(
        {"en", "b"}, {"y", "q"}, {{"d", "q", 1}},
        {make_cover({"en", "b"}, "d", {"11"}, true), make_cover({"q"}, "y", {"1"})});
    fuzz::machine second =
        make_machine({"en", "q"}, {"y", "z"}, {{"en", "r", 0}, {"z", "s", 0}},
                     {make_cover({"r"}, "y", {"1"}), make_cover({"s"}, "z", {"0"})});
    first.hierarchy = forms & 1;
    first.conn = forms & 2;
    second.hierarchy = forms & 4;
    second.conn = forms & 8;
    if (first.conn) {
      EXPECT_NE(first.blif("first").find(".conn q y\n"), std::string::npos);
    }
    if (first.hierarchy) {
      EXPECT_NE(first.blif("first").find(".subckt first_inner en=en b=b y=y q=q\n"),
                std::string::npos);
    }
    const fuzz::pair_result result =
        fuzz::check_machine_pair(make_pair(first, second, {"b", "en"}, 40));
    EXPECT_EQ(result.verdict, pair_verdict::agree) << forms << ": " << result.detail;
  }
}

// Each machine alone is loop-free; wired together they are not.
TEST(MergeCheck, PairThatFormsACombinationalLoopIsNotSimulated) {
  const fuzz::machine first = make_machine({"x"}, {"y"}, {}, {make_cover({"x"}, "y", {"1"})});
  const fuzz::machine second = make_machine({"y"}, {"x"}, {}, {make_cover({"y"}, "x", {"0"})});
  EXPECT_EQ(fuzz::check_machine_pair(make_pair(first, second, {}, 4)).verdict,
            pair_verdict::loop);
}

// Both machines drive c; the second also latches c into e. The latch fed
// by c takes the second machine's own latch, and so does the cover that
// reads c: e and y follow that latch alone (cycle 2 tells them apart).
TEST(MergeCheck, LatchFedByARegisteredOutputBothMachinesDriveTakesItsOwnLatch) {
  const fuzz::machine first =
      make_machine({}, {"c"}, {{"u", "c", 1}}, {make_cover({}, "u", {})});
  const fuzz::machine second =
      make_machine({}, {"c", "y"}, {{"c", "e", 0}, {"e", "c", 0}}, {make_cover({"c"}, "y", {"1"})});
  const fuzz::pair_result result = fuzz::check_machine_pair(make_pair(first, second, {}, 4));
  EXPECT_EQ(result.verdict, pair_verdict::agree) << result.detail;
}

// Outputs both machines drive and one of them reads back, shape by shape:
// each machine reads its own value, and only the output is the OR.
TEST(MergeCheck, OutputsBothDriveAreReadBackAsEachMachinesOwn) {
  struct Case {
    const char* name;
    fuzz::machine first, second;
    std::vector<std::string> inputs;
  };
  const fuzz::machine gate_y =
      make_machine({"b"}, {"y"}, {}, {make_cover({"b"}, "y", {"1"})});
  const std::vector<Case> cases = {
      {"a cover reads a combinational output",
       make_machine({"a"}, {"y", "z"}, {},
                    {make_cover({"a"}, "y", {"1"}), make_cover({"y"}, "z", {"0"})}),
       gate_y, {"a", "b"}},
      {"the next state reads a registered output",
       make_machine({"s", "d"}, {"busy"}, {{"n", "busy", 0}},
                    {make_cover({"s", "d", "busy"}, "n", {"1--", "-01"})}),
       make_machine({"g"}, {"busy"}, {{"g", "busy", 1}}, {}), {"d", "g", "s"}},
      {"both machines read it back",
       make_machine({"a"}, {"y", "z"}, {{"z", "r", 0}},
                    {make_cover({"a", "r"}, "y", {"1-", "-1"}), make_cover({"y"}, "z", {"0"})}),
       make_machine({"b"}, {"y", "w"}, {},
                    {make_cover({"b"}, "y", {"1"}), make_cover({"y", "b"}, "w", {"10"})}),
       {"a", "b"}},
      {"a latch fed by a combinational output",
       make_machine({"a"}, {"y", "s"}, {{"y", "s", 0}}, {make_cover({"a"}, "y", {"1"})}),
       gate_y, {"a", "b"}},
      {"latches that start at 1 read back, merged with themselves",
       make_machine({"e"}, {"q", "p"}, {{"nq", "q", 1}, {"np", "p", 0}},
                    {make_cover({"e", "q"}, "nq", {"10", "01"}),
                     make_cover({"q", "p"}, "np", {"1-", "-1"}, true)}),
       make_machine({"e"}, {"q"}, {{"e", "q", 0}}, {}), {"e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fuzz::pair_result result =
        fuzz::check_machine_pair(make_pair(c.first, c.second, c.inputs, 32));
    EXPECT_EQ(result.verdict, pair_verdict::agree) << result.detail;
  }
}

}  // namespace
