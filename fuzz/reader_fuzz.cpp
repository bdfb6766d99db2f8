// Fuzzes the whole reader on one file: preparse, scanner, grammar and trace,
// cover conversion, declarations and the automaton.
#include "fuzz_support.h"

#include "big_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_fatal_exit_handler(fuzz::throw_fatal);
  const std::string path = fuzz::write_input(0, data, size);
  run_on_big_stack([&]() -> int {
    std::ostringstream log;
    std::ifstream in(path, std::ios::binary);
    class_blif_parser reader;
    blifFlexLexer scanner(&in, &log);
    reader.scanner = &scanner;
    try {
      fuzz::read(reader, scanner, path, log);
    } catch (const fatal_exit_exception&) {
    }
    if (reader.automaton) delete reader.automaton;
    fuzz::release(reader.declarations);
    return 0;
  });
  return 0;
}
