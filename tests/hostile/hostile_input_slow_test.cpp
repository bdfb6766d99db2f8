// The largest hostile inputs: generated here, never stored.
#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"

namespace {

TEST(HostileLarge, MillionLatches) {
  std::string text = ".model m\n.inputs a\n.outputs y\n";
  for (int k = 0; k < 1000000; ++k)
    text += ".latch n" + std::to_string(k) + " s" + std::to_string(k) + " 0\n";
  text += ".names a y\n1 1\n.end\n";
  run_hostile_case({"million_latches",
                    [text](const scoped_temp_dir& dir) { write_file(dir.file("a.blif"), text); }, 0,
                    "parsing terminated ...", true, 600});
}

// One product of 200,000 literals: the cover must be converted in time
// linear in its size.
TEST(HostileLarge, NamesLineWithTwoHundredThousandInputs) {
  const int n = 200000;
  std::string names;
  for (int k = 0; k < n; ++k) names += " i" + std::to_string(k);
  std::string text = ".model m\n.inputs" + names + "\n.outputs y\n.names" + names + " y\n" +
                     std::string(n, '1') + " 1\n.end\n";
  run_hostile_case({"names_line_with_200000_inputs",
                    [text](const scoped_temp_dir& dir) { write_file(dir.file("a.blif"), text); }, 0,
                    "parsing terminated ...", true, 600});
}

}  // namespace
