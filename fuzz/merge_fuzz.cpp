// Fuzzes a whole run: two machines (the input split at the first "%%"
// line), read, merged and written.
#include "fuzz_support.h"

#include "big_stack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_fatal_exit_handler(fuzz::throw_fatal);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::size_t cut = text.find("%%\n");
  std::string first = cut == std::string::npos ? text : text.substr(0, cut);
  std::string second = cut == std::string::npos ? text : text.substr(cut + 3);
  const std::string path1 = fuzz::write_input(
      1, reinterpret_cast<const std::uint8_t*>(first.data()), first.size());
  const std::string path2 = fuzz::write_input(
      2, reinterpret_cast<const std::uint8_t*>(second.data()), second.size());
  run_on_big_stack([&]() -> int {
    std::ostringstream log, out;
    std::ifstream in(path1, std::ios::binary);
    class_blif_parser reader;
    blifFlexLexer scanner(&in, &log);
    reader.scanner = &scanner;
    b_automaton* a = nullptr;
    b_automaton* b = nullptr;
    b_autom_dec* a_dec = nullptr;
    b_automaton* merged = nullptr;
    try {
      a = fuzz::read(reader, scanner, path1, log);
      a_dec = reader.declarations;
      if (a) {
        reader.declarations = nullptr;
        reader.automaton = nullptr;
        b = fuzz::read(reader, scanner, path2, log);
        if (b) {
          merged = merge(a, b);
          if (merged) merged->BLIF_put(out, 0, "fuzz");
        }
      }
    } catch (const fatal_exit_exception&) {
    }
    delete merged;
    if (reader.automaton && reader.automaton != a) delete reader.automaton;
    delete a;
    if (reader.declarations != a_dec) fuzz::release(reader.declarations);
    fuzz::release(a_dec);
    return 0;
  });
  return 0;
}
