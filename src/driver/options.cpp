/*
 * Turns the leading "--" words of the command line into fields of fsmfuse_options, and holds the
 * --help text. Nothing is printed and the process is not ended here: a refused word is reported
 * through `error`, and the returned count tells the caller that the remaining words start at
 * argv[1 + count].
 */
#include "options.h"

#include <cstring>

namespace {

// "text" or "json" after "=", or nothing.
bool read_form(const std::string& word, std::size_t name_length, report_form& form) {
  // `word` must already begin with the option's name, `name_length` characters long. The bare name
  // means text; for "--report=json" and 8 the value is "=json". A bare "=" or another value is
  // refused and leaves `form` as it was.
  if (word.size() == name_length) {
    form = report_form::text;
    return true;
  }
  const std::string value = word.substr(name_length);
  if (value == "=text") form = report_form::text;
  else if (value == "=json") form = report_form::json;
  else return false;
  return true;
}

// A word shorter than the prefix is compared with the characters it has, and so does not match.
bool starts_with(const std::string& word, const char* prefix) {
  return word.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

int parse_options(int argc, char** argv, fsmfuse_options& options) {
  int taken = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // The size test comes first, so an empty word is never indexed. A single dash, as in "-v",
    // ends the options too and is not counted.
    if (word.size() < 2 || word[0] != '-' || word[1] != '-') break;
    // Counted before the test for "--", so that word is taken as well: "--dot -- --a b" gives 2,
    // and the names start at argv[3].
    ++taken;
    if (word == "--") break;
    bool known = true;
    if (word == "--help") options.help = true;
    else if (word == "--version") options.version = true;
    else if (word == "--dot") options.dot = true;
    else if (word == "--no-log") options.no_log = true;
    else if (starts_with(word, "--dry-run") &&
             (word.size() == 9 || word[9] == '=')) {
      // The test of the tenth character sends a word such as "--dry-runs" to the unknown options.
      // When the option is repeated, the last form given wins.
      options.dry_run = true;
      known = read_form(word, 9, options.dry_run_form);
    } else if (starts_with(word, "--report") && (word.size() == 8 || word[8] == '=')) {
      known = read_form(word, 8, options.report);
    } else {
      known = false;
    }
    // Stops at the first refused word, which is in the count; options read before it stay set.
    if (!known) {
      options.error = "fsmfuse: unknown option " + word + " (fsmfuse --help lists the options)";
      return taken;
    }
  }
  return taken;
}

// The last line has no newline, so the caller ends it.
std::string fsmfuse_options_help_text() {
  return "usage: fsmfuse [OPTION]... <filename1> <filename2> [-Ox]\n"
         "       fsmfuse -v | -h | --help | --version\n"
         "\n"
         "Reads <filename1>.blif and <filename2>.blif, wires every input of one machine\n"
         "named like an output of the other, and writes <filename1>_<filename2>.blif\n"
         "and the parse log <filename1>_<filename2>.log.\n"
         "\n"
         "options (before the two names):\n"
         "  --report[=text|json]   also print the merge report (wires, interface,\n"
         "                         ORed outputs, near misses, loops, counts) on\n"
         "                         standard error\n"
         "  --dry-run[=text|json]  read both files and plan the merge, write no file,\n"
         "                         print the report on standard output; status 1 when\n"
         "                         the merge would be refused\n"
         "  --dot                  also write <filename1>_<filename2>.dot, a Graphviz\n"
         "                         picture of the two machines and their wires\n"
         "                         (dot -Tsvg a_b.dot -o a_b.svg)\n"
         "  --no-log               merge without writing the parse log\n"
         "  --help                 this text\n"
         "  --version              the version\n"
         "  --                     end of the options (for a name beginning with --)\n"
         "  -Ox                    after the names: optimisation level 0 to 3 (no effect\n"
         "                         on the files)\n"
         "\n"
         "exit status: 0 merged (or, with --dry-run, would merge); 1 usage error, an\n"
         "input that cannot be read or parsed, a refused merge, a file that cannot be\n"
         "written; 2 the scanner's fatal errors; 128+N ended by signal N.";
}
