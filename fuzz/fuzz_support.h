// What both fuzz targets share: reading one BLIF text the way the tool does,
// turning fatal stops into exceptions, and releasing what a read built (the
// tool itself never releases its models; a fuzzer running millions of inputs
// must).
#ifndef FSMFUSE_FUZZ_SUPPORT_H
#define FSMFUSE_FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "b_automaton.h"
#include "fatal.h"
#include "parse_blif.h"

namespace fuzz {

inline void throw_fatal(int status) { throw fatal_exit_exception{status}; }

// A file of this process for input number `slot`, rewritten for each input.
inline std::string write_input(int slot, const std::uint8_t* data, std::size_t size) {
  std::string path = "/tmp/fsmfuse-fuzz-" + std::to_string(getpid()) + "-" +
                     std::to_string(slot) + ".blif";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

// Declarations own their names and network (and through it the manager).
inline void release(b_autom_dec* d) { delete d; }

// Preparses and parses `path` with `reader`, as the run sequence does.
// Returns the automaton, or null when the file did not parse.
inline b_automaton* read(class_blif_parser& reader, blifFlexLexer& scanner,
                         const std::string& path, std::ostream& log) {
  std::ifstream in(path, std::ios::binary);
  reader.preparse(path.c_str());
  scanner.yyrestart(&in);
  if (reader.parse(log, 1) != 0) return nullptr;
  return reader.automaton;
}

}  // namespace fuzz

#endif
