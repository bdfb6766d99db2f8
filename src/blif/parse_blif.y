/* BLIF grammar: the second pass over a model, after the preparser has
   declared every signal. Each reduction writes one trace line into the log
   before its action; the actions store latch initial values, turn covers into
   equations and build the automaton at ".end". */

%define api.prefix {blif}
%define api.pure full
%define parse.error verbose
/* The reader's state for the file it reads: the grammar, its token function
   and its error report reach it through this one reference, so that two
   readers can parse at once, each on a thread of its own. */
%param {blif_parse_state& state}

%code requires {
#include "parse_blif.h"
}

%code provides {
// The token source (blif_token_source.cpp): the next token for the grammar,
// 0 at the end of the file; and a syntax error, where it stands in the file
// and then the grammar's message.
int bliflex(BLIFSTYPE* value, blif_parse_state& state);
void bliferror(blif_parse_state& state, const char* message);
}

%code {
#include "blif_actions.h"

// One trace line per reduction, written before the rule's action: `text`
// is a literal, or the identifier just scanned for BLIF_TRACE_IDENT. What
// never changes (a literal's whole line, the identifier rule's prefix) is
// made the first time its rule is reduced and then only copied: a large
// file gives millions of such lines.
#define BLIF_TRACE(number, variant, text)                                  \
  do {                                                                     \
    if (state.trace_level == 1) {                                          \
      static const std::string line =                                      \
          blif_trace_text((number), (variant), (text), sizeof(text) - 1);  \
      blif_trace_line(state, line);                                        \
    }                                                                      \
  } while (0)
#define BLIF_TRACE_IDENT(text, length)                                     \
  do {                                                                     \
    if (state.trace_level == 1) {                                          \
      static const std::string prefix = blif_trace_prefix(6, 1);           \
      blif_trace(state, prefix, (text), (length));                         \
    }                                                                      \
  } while (0)
}

/* Identifiers, name lists and rows are kept by the reader for the statement
   being parsed; the values carry no storage of their own, so nothing is
   allocated per token and nothing is left to release when a parse stops. */
%union {
  blif_ident ident;
  int value;
}

/* Named as in the messages users see: "unexpected $end". */
%token BLIF_END 0 "$end"
%token TOKEN_NL 258
%token TOKEN_model 259
%token TOKEN_inputs 260
%token TOKEN_outputs 261
%token TOKEN_latch 262
%token TOKEN_names 263
%token TOKEN_end 264
%token TOKEN_ZERO 265
%token TOKEN_ONE 266
%token TOKEN_indif 267
%token TOKEN_ident 268

%type <ident> ident nom_circuit next_var actual_var
%type <value> value initial_value

%start boolean_automaton

%%

boolean_automaton
  : { if (!blif_start_action(state)) YYABORT; }
    nom_declaration input_declarations output_declarations equations_list TOKEN_end
    { BLIF_TRACE(1, 1, "definition finale");
      blif_final_action(state); }
  ;

nom_declaration
  : TOKEN_model nom_circuit
    { BLIF_TRACE(2, 1, "definition nom declaration"); blif_statement_done(state); }
  ;

input_declarations
  : %empty
    { BLIF_TRACE(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list
    { BLIF_TRACE(3, 2, "definition liste inputs"); blif_statement_done(state); }
  ;

output_declarations
  : %empty
    { BLIF_TRACE(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list
    { BLIF_TRACE(4, 2, "definition liste output"); blif_statement_done(state); }
  ;

ident_list
  : ident
    { BLIF_TRACE(5, 1, "creation liste ident"); blif_names_start(state, $1); }
  | ident_list ident
    { BLIF_TRACE(5, 2, "ajout ident liste"); blif_names_add(state, $2); }
  ;

ident
  : TOKEN_ident
    { /* reduced without look-ahead, so the reader still holds this token */
      const char* text = state.token_text;
      const std::size_t length = state.token_length;
      BLIF_TRACE_IDENT(text, length);
      $$ = blif_keep_ident(state, text, length); }
  ;

equations_list
  : %empty
    { BLIF_TRACE(7, 1, "equation booleenne gen seule"); }
  | equations_list equation
    { BLIF_TRACE(7, 2, "ajout equation gen liste"); }
  ;

equation
  : equation_latch
    { BLIF_TRACE(8, 1, "equation de latch"); blif_statement_done(state); }
  | equation_bool
    { BLIF_TRACE(8, 1, "equation boolenne"); blif_statement_done(state); }
  ;

equation_latch
  : TOKEN_latch next_var actual_var initial_value
    { BLIF_TRACE(9, 1, "def equation latch");
      if (!blif_latch_action(state, $2, $3, $4)) YYABORT; }
  ;

equation_bool
  : declaration_bool TOKEN_NL prod_list TOKEN_NL
    { BLIF_TRACE(10, 1, "def equation bool");
      if (!blif_cover_action(state)) YYABORT; }
  | declaration_bool TOKEN_NL
    { BLIF_TRACE(10, 2, "def equation bool restreinte");
      if (!blif_cover_action(state)) YYABORT; }
  ;

declaration_bool
  : TOKEN_names ident_list
    { BLIF_TRACE(11, 1, "def declaration bool");
      blif_cover_started(state); }
  ;

next_var
  : ident
    { BLIF_TRACE(12, 1, "def var suivante"); $$ = $1; }
  ;

actual_var
  : ident
    { BLIF_TRACE(13, 1, "def var actuelle"); $$ = $1; }
  ;

initial_value
  : TOKEN_ZERO
    { /* the initial values 2 and 3 are given to the grammar as a 0 */
      const int given = state.latch_line_fields.initial_value;
      if (given == 2) BLIF_TRACE(14, 1, "valeur initiale 2");
      else if (given == 3) BLIF_TRACE(14, 1, "valeur initiale 3");
      else BLIF_TRACE(14, 1, "valeur initiale 0");
      $$ = 0; }
  | TOKEN_ONE
    { BLIF_TRACE(14, 2, "valeur initiale 1"); $$ = 1; }
  ;

prod_list
  : prod
    { BLIF_TRACE(15, 1, "premier produit"); }
  | prod_list TOKEN_NL prod
    { BLIF_TRACE(15, 2, "OR produit"); }
  ;

prod
  : value_list
    { BLIF_TRACE(16, 1, "produit"); }
  ;

value_list
  : value
    { BLIF_TRACE(17, 1, " liste de var a 1 element"); blif_row_start(state, $1); }
  | value_list value
    { BLIF_TRACE(17, 2, " add var liste"); blif_row_add(state, $2); }
  ;

value
  : TOKEN_ZERO
    { BLIF_TRACE(18, 1, "operateur ``0 logique''"); $$ = 0; }
  | TOKEN_ONE
    { BLIF_TRACE(18, 2, "operateur ``1 logique''"); $$ = 1; }
  | TOKEN_indif
    { BLIF_TRACE(18, 3, "indiferent detecte :"); $$ = 2; }
  ;

nom_circuit
  : ident
    { BLIF_TRACE(19, 1, "nom circuit"); $$ = $1; }
  ;

%%
