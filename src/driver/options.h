// The options of the command line: words beginning with "--" given before
// the two machine names.
#ifndef FSMFUSE_DRIVER_OPTIONS_H
#define FSMFUSE_DRIVER_OPTIONS_H

#include <string>

// How a merge report is written.
enum class report_form { none, text, json };

struct fsmfuse_options {
  bool help = false;       // --help
  bool version = false;    // --version
  bool dry_run = false;    // --dry-run[=text|json]: plan, write nothing, report on stdout
  report_form dry_run_form = report_form::text;
  report_form report = report_form::none;  // --report[=text|json]: on standard error
  bool dot = false;        // --dot: <f1>_<f2>.dot
  bool no_log = false;     // --no-log: no parse log
  std::string error;       // why the options were refused; empty when they were not
};

// Reads the options at the front of argv[1..argc-1] into `options` and
// returns how many words they took (a lone "--" ends them and is taken as
// well). On a word that is no option, `options.error` says so.
int parse_options(int argc, char** argv, fsmfuse_options& options);

// The text of --help: the options besides the forms -h describes.
std::string fsmfuse_options_help_text();

#endif
