// Every circuit reads without error, with the interface its index lists: the
// small circuits kept with the tests, and the whole benchmark collection when
// it sits beside the checkout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "big_stack.h"
#include "blif_reader.h"
#include "discarding_buffer.h"
#include "output_capture.h"

namespace fs = std::filesystem;

namespace {

struct index_entry {
  int inputs, outputs, latches;
};

// name -> counts, from the index's columns suite, name, inputs, outputs, latches.
std::map<std::string, index_entry> read_index(const std::string& root) {
  std::map<std::string, index_entry> index;
  std::ifstream in(root + "/INDEX.tsv");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string suite, name;
    index_entry e{};
    if (fields >> suite >> name >> e.inputs >> e.outputs >> e.latches)
      index[suite + "/" + name] = e;
  }
  return index;
}

bool have_circuits(const std::string& root) {
  std::error_code ec;
  return fs::is_directory(root, ec);
}

// Every circuit file, as its path relative to the benchmarks folder without
// the extension ("iscas89/s27"); the gzipped originals are left out. None
// when the folder is not there (a checkout without the circuits beside it):
// this list is made while the tests are being registered, where a throw
// would stop the test binary before any test could run.
std::vector<std::string> circuit_files(const std::string& root) {
  std::vector<std::string> files;
  if (!have_circuits(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    fs::path relative = fs::relative(entry.path(), root);
    if (*relative.begin() == "orig") continue;
    if (entry.is_regular_file() && entry.path().extension() == ".blif")
      files.push_back(relative.replace_extension().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const std::string test_data = FSMFUSE_TEST_DATA_DIR;
const std::string collection = FSMFUSE_BENCHMARKS_DIR;

TEST(BlifBenchmarks, IndexListsEveryCircuit) {
  for (const std::string& root : {test_data, collection}) {
    SCOPED_TRACE(root);
    if (!have_circuits(root)) continue;
    std::vector<std::string> listed;
    for (const auto& [name, entry] : read_index(root)) listed.push_back(name);
    EXPECT_EQ(circuit_files(root), listed);
  }
}

// One circuit: the folder it lies in and its name there ("iscas89/s27").
struct circuit_case {
  std::string root;
  std::string name;
};

std::vector<circuit_case> circuit_cases(const std::string& root) {
  std::vector<circuit_case> cases;
  for (std::string& name : circuit_files(root)) cases.push_back({root, std::move(name)});
  return cases;
}

class Circuit : public ::testing::TestWithParam<circuit_case> {};
// Without the collection there is no case to run from it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Circuit);

TEST_P(Circuit, ReadsWithItsInterface) {
  const std::string& root = GetParam().root;
  const std::string& name = GetParam().name;
  const std::map<std::string, index_entry> index = read_index(root);
  const std::string file = root + "/" + name + ".blif";

  discarding_buffer discard;
  std::ostream log(&discard);
  blif_reader reader(&log);
  blif_read_result read;
  std::string err;
  int result = run_on_big_stack([&] {
    std::ifstream in(file, std::ios::binary);
    stderr_capture captured;
    read = reader.read(in, file);
    err = captured.text();
    return read.status;
  });
  ASSERT_EQ(result, 0) << err;
  EXPECT_EQ(err, "preparsing file ...\nparsing terminated ...\n");
  auto it = index.find(name);
  ASSERT_NE(it, index.end());
  EXPECT_EQ(read.automaton->nb_input, it->second.inputs);
  EXPECT_EQ(read.automaton->nb_output, it->second.outputs);
  EXPECT_EQ(read.automaton->nb_state, it->second.latches);
  // The machine goes before the declarations that own its network.
  delete read.automaton;
  delete read.declarations;
}

std::string case_name(const ::testing::TestParamInfo<circuit_case>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// The circuits kept with the tests, always there.
INSTANTIATE_TEST_SUITE_P(BlifTestData, Circuit, ::testing::ValuesIn(circuit_cases(test_data)),
                         case_name);
// The whole collection, when a checkout has it beside it.
INSTANTIATE_TEST_SUITE_P(BlifBenchmarks, Circuit, ::testing::ValuesIn(circuit_cases(collection)),
                         case_name);

}  // namespace
