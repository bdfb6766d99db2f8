#include "hostile_support.h"

#include <dirent.h>

#include <gtest/gtest.h>

std::string small_machine() {
  return ".model b\n.inputs x\n.outputs z\n.names x z\n1 1\n.end\n";
}

std::vector<std::string> leftover_temporaries(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.find(".tmp") != std::string::npos) found.push_back(name);
    }
    closedir(d);
  }
  return found;
}

void run_hostile_case(const hostile_case& c) {
  SCOPED_TRACE(c.name);
  const scoped_temp_dir dir;
  write_file(dir.file("b.blif"), small_machine());
  c.setup(dir);
  process_options options;
  options.cwd = dir.path();
  options.timeout_seconds = c.timeout_seconds;
  process_result r = run_process(FSMFUSE_BINARY, c.args, options);
  EXPECT_EQ(r.status, c.status) << "stderr: " << r.err.substr(0, 2000);
  EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << "stderr: " << r.err.substr(0, 2000);
  EXPECT_EQ(file_exists(dir.file(c.output)), c.output_written);
  EXPECT_TRUE(leftover_temporaries(dir.path()).empty());
  if (c.output_written) {
    std::string out = read_file(dir.file(c.output));
    EXPECT_EQ(out.rfind(".model ", 0), 0u);
    EXPECT_NE(out.find("\n.end\n"), std::string::npos);
  }
}
