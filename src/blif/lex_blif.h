// The BLIF scanner: `blif_scanner`, derived from the flex-generated C++
// class `blifFlexLexer` (itself a `FlexLexer`).
//
// Line ends only matter inside a cover block (the rows of a `.names`), so the
// scanner decides by itself whether a run of line ends is a TOKEN_NL, through
// its newline mode: 1 when the next run of line ends is a token, 0 when it is
// to be skipped. All the scanning state is the scanner object's own, so that
// two files can be read at once, each by a reader of its own on a thread of
// its own.
#ifndef FSMFUSE_BLIF_LEX_BLIF_H
#define FSMFUSE_BLIF_LEX_BLIF_H

#include <istream>
#include <ostream>
#include <string>

#include "blif_log_sink.h"

// The generated scanner source declares the base class itself.
#ifndef FSMFUSE_BLIF_SCANNER_SOURCE
#undef yyFlexLexer
#define yyFlexLexer blifFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

class blif_scanner : public blifFlexLexer {
 public:
  // Reads `in` (null: none yet, see yyrestart) and echoes what fits no
  // token to `echo`.
  blif_scanner(std::istream* in, std::ostream* echo) : blifFlexLexer(in, echo) {}

  // The next token; 0 at the end of the file.
  int yylex() override;

  // Called by the reader before it parses a file: the file starts on line 1,
  // outside any comment, with line ends skipped until the first directive and
  // no line continuation pending, whatever the previous file left behind.
  void start_file();

  // 1 when the next run of line ends is a TOKEN_NL, 0 when it is skipped.
  int newline_mode() const { return newline_mode_; }

  // Number of characters the scanner has echoed because they fit no token
  // (line-end carriage returns aside). The reader compares it across a
  // `.names` line to find names the scanner split, such as a.b or x[3].
  long echoed() const { return echoed_; }

  // Counts the lines of names (after .model, .inputs, .outputs, .latch or
  // .names) that have ended at an uncontinued line end: a token scanned while
  // it grew lies on a later line.
  long name_lines_ended() const { return name_lines_ended_; }

  // While set, what the scanner echoes goes to `log` (the log of the parse
  // under way, in order with its trace) rather than to the echo stream.
  void set_log(blif_log_sink* log) { log_ = log; }

  // While set, what the scanner would echo is appended to `*hold` instead,
  // for the reader to write out when the token it came before is parsed: the
  // reader looks ahead along a line without moving anything in the log.
  void hold_echo(std::string* hold) { echo_hold_ = hold; }

 private:
  // What fits no token goes to the parse's log, or to the echo stream
  // when there is none; while the reader holds it, to the reader.
  void echo(const char* text, int length) {
    if (echo_hold_) echo_hold_->append(text, static_cast<std::size_t>(length));
    else if (log_) log_->put(text, static_cast<std::size_t>(length));
    else LexerOutput(text, length);
  }

  int newline_mode_ = 0;
  // The newline mode to go back to once the line end that a backslash
  // continues has been skipped; -1 when no continuation is pending. A
  // continued header line thus stays a header line, and a continued cover
  // line stays a cover line.
  int continued_mode_ = -1;
  // Set by start_file(), honoured at the next call of yylex.
  bool new_file_ = false;
  // The last run of line ends was continued by a backslash: the text after
  // it goes on the line before, so it does not start a line.
  bool continued_line_ = false;
  // A backslash ended the last word of a skipped line: its line goes on.
  bool skipped_continues_ = false;
  long echoed_ = 0;
  long name_lines_ended_ = 0;
  blif_log_sink* log_ = nullptr;
  std::string* echo_hold_ = nullptr;
};

#endif
