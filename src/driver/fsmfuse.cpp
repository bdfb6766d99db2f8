#include "fsmfuse.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <FL/fl_ask.H>
#include <FL/x.H>
#include <X11/Xlib.h>

#include "Stringpp.h"
#include "atomic_file.h"
#include "merge_views.h"
#include "options.h"
#include "output_file.h"
#include "run_sequence.h"

const char* const fsmfuse_version = "0.0.6";

namespace {

// A display is used only when DISPLAY names one that really opens: FLTK
// would otherwise end the process with its own error. The connection is
// handed to FLTK so that it is opened once.
bool display_available() {
  static const bool available = [] {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    fl_open_display(display);
    return true;
  }();
  return available;
}

// Reading a directory "succeeds" at open time and fails only later; treat
// it like any other input that cannot be read.
bool is_directory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Shell completion types the extension that fsmfuse adds itself: when the
// name typed is a file already, say so, and which command was meant.
std::string typed_extension_hint(const std::string& typed, const std::string& f1,
                                 const std::string& f2, int argc, char** argv,
                                 const std::string& options) {
  static const std::string extension = ".blif";
  auto base = [](const std::string& name) {
    const bool has = name.size() > extension.size() &&
                     name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
    return has ? name.substr(0, name.size() - extension.size()) : name;
  };
  std::string text = "\n(" + typed + " is a file: fsmfuse appends \"" + extension +
                     "\" to the names it is given";
  if (base(typed) != typed) {
    text += "; the command meant is probably: fsmfuse " + options + base(f1) + " " + base(f2);
    for (int i = 3; i < argc; ++i) text += std::string(" ") + argv[i];
  }
  return text + ")";
}

}  // namespace

void fl_show_Smessages(const char* text, message_channel channel) {
  char* copy = Stoa(text);
  if (display_available()) {
    fl_message("%s", copy);
  } else {
    std::ostream& os = channel == message_channel::out ? std::cout : std::cerr;
    os << copy << '\n';
    os.flush();
  }
  delete[] copy;
}

std::string fsmfuse_usage_text() {
  return "missing input filename in parameter !\n\nsyntax :\n\n"
         "       fsmfuse <filename1> <filename2> [-Ox] \n\n"
         "   or fsmfuse -v\n\n"
         "   or fsmfuse -h";
}

std::string fsmfuse_version_text() {
  return std::string("fsmfuse : version  ") + fsmfuse_version;
}

std::string fsmfuse_help_text() {
  return std::string("        fsmfuse: merge two blif FSMs\n\n"
                     "                    version ") +
         fsmfuse_version +
         "\n   syntax:\n\n"
         "         fsmfuse <filename1> <filename2> [-0x]\n\n"
         "         or fsmfuse -v\n\n"
         "         or fsmfuse -h\n\n"
         "   options:\n\n"
         "      -h : this help\n\n"
         "      -v : version\n\n"
         "      -Ox :boolean optimisation level of generated code\n"
         "          (x=0: no optim., x=2: better)";
}

int fsmfuse_main(int argc, char** argv) {
  // Options come first, before the forms that existed without them; those
  // then read the words after the options as they always read theirs.
  fsmfuse_options options;
  const int option_words = parse_options(argc, argv, options);
  if (!options.error.empty()) {
    fl_show_Smessages(options.error.c_str(), message_channel::err);
    return 1;
  }
  if (options.help) {
    fl_show_Smessages(fsmfuse_options_help_text().c_str(), message_channel::out);
    return 0;
  }
  if (options.version) {
    fl_show_Smessages(fsmfuse_version_text().c_str(), message_channel::out);
    return 0;
  }
  std::vector<char*> words;
  std::string option_text;  // as typed, for a message that repeats the command
  for (int i = 1; i <= option_words; ++i) option_text += std::string(argv[i]) + " ";
  if (option_words > 0) {
    words.push_back(argv[0]);
    words.insert(words.end(), argv + 1 + option_words, argv + argc);
    words.push_back(nullptr);
    argc -= option_words;
    argv = words.data();
  }
  // A dry run's standard output is its report alone.
  std::ostream& progress = options.dry_run ? std::cerr : std::cout;

  if (argc <= 1) {
    fl_show_Smessages(fsmfuse_usage_text().c_str(), message_channel::err);
    std::exit(1);
  }
  const std::string first = argv[1];
  if (first == "-h") {
    fl_show_Smessages(fsmfuse_help_text().c_str(), message_channel::out);
    return 0;
  }
  if (first == "-v") {
    fl_show_Smessages(fsmfuse_version_text().c_str(), message_channel::out);
    return 0;
  }
  if (argc == 2) {
    fl_show_Smessages(fsmfuse_usage_text().c_str(), message_channel::err);
    std::exit(1);
  }

  int level = 0;
  if (argc == 4) {
    const std::string option = argv[3];
    if (option == "-O0") level = 0;
    else if (option == "-O1") level = 1;
    else if (option == "-O2") level = 2;
    else if (option == "-O3") level = 3;
    else progress << " optimisation mode param has not a correct syntax: skipping ..." << std::endl;
  } else if (argc > 4) {
    progress << " too many parameters ! skipping ..." << std::endl;
  }

  const std::string f1 = argv[1];
  const std::string f2 = argv[2];
  const std::string input1_name = f1 + ".blif";
  const std::string input2_name = f2 + ".blif";
  const std::string output_name = f1 + "_" + f2 + ".blif";
  const std::string log_name = f1 + "_" + f2 + ".log";
  const std::string model_name = f1 + "_" + f2;

  if (!options.dry_run)
    std::cout << "parsing of " << input1_name << " and " << input2_name
              << " with boolean optimisation level: " << level << std::endl;

  // Both inputs are checked before anything is created, so that a missing
  // input never empties the output or the log of an earlier run.
  errno = 0;
  std::ifstream input1(input1_name);
  const int input1_error = errno;
  errno = 0;
  std::ifstream input2(input2_name);
  const int input2_error = errno;
  for (const auto* input : {&input1_name, &input2_name}) {
    std::ifstream& stream = input == &input1_name ? input1 : input2;
    if (!stream.is_open() || !stream.good() || is_directory(*input)) {
      int error = input == &input1_name ? input1_error : input2_error;
      if (is_directory(*input)) error = EISDIR;
      std::string text = "cannot open input file " + *input;
      if (error) text += std::string(": ") + std::strerror(error);
      const std::string typed = input == &input1_name ? f1 : f2;
      if (is_regular_file(typed)) text += typed_extension_hint(typed, f1, f2, argc, argv, option_text);
      fl_show_Smessages(text.c_str(), message_channel::err);
      return 1;
    }
  }

  const run_names names{f1, f2};
  if (options.dry_run)
    return dry_run(options, names, input1, input2,
                   [](const std::string& text) { fl_show_Smessages(text.c_str()); });

  atomic_output_file output(output_name);
  if (!output.is_open()) {
    std::string text = "cannot write output file " + output_name + ": " + output.error();
    fl_show_Smessages(text.c_str(), message_channel::err);
    return 1;
  }
  // Without a log, the trace goes nowhere and the log's name is left alone.
  atomic_output_file log(options.no_log ? std::string("/dev/null") : log_name,
                         atomic_output_file::kind::log);
  if (!log.is_open()) {
    output.discard();
    std::string text = "cannot write log file " + log_name + ": " + log.error();
    fl_show_Smessages(text.c_str(), message_channel::err);
    return 1;
  }

  run_request request{input1, input2, output, log, input1_name, input2_name, level, model_name,
                      log_name};
  request.show = [](const std::string& text) { fl_show_Smessages(text.c_str()); };
  if (options.no_log) {
    // The reader writes no trace; the second file read ahead keeps none of
    // its lines.
    request.trace_level = 0;
    request.log_name.clear();
  }
  watch_merge(request, options, names, std::make_shared<merge_plan>());
  return run_sequence(request);
}
