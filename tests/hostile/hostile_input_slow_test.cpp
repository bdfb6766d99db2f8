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
                    [text](const std::string& dir) { write_file(dir + "/a.blif", text); }, 0,
                    "parsing terminated ...", true, 600});
}

}  // namespace
