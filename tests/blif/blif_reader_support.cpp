#include "blif_reader_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <vector>

#include "output_capture.h"
#include "run_process.h"

namespace {
// What the reader creates lives for the whole run by design; keeping it
// reachable here tells the leak checker so.
std::vector<const void*>& kept_alive() {
  static std::vector<const void*>* kept = new std::vector<const void*>;
  return *kept;
}
}  // namespace

blif_reader_session::blif_reader_session() : reader_(new blif_reader(&log_)) {}

blif_reader_session::~blif_reader_session() = default;

blif_read blif_reader_session::read(const std::string& text, int trace_level,
                                    const std::string& name, bool capture_stderr) {
  std::string path = dir_.file(std::to_string(++files_) + "_" + name);
  write_file(path, text);
  std::ifstream in(path, std::ios::binary);
  log_.str("");

  blif_read r;
  std::optional<stderr_capture> err;
  if (capture_stderr) err.emplace();
  const blif_read_result read = reader_->read_stream(in, path, trace_level);
  if (err) {
    r.err = err->text();
    err.reset();
  }
  r.preparse_ok = read.preparsed ? 1 : 0;
  r.result = read.status;
  r.log = log_.str();
  r.automaton = read.automaton;
  r.declarations = read.declarations;
  kept_alive().push_back(r.automaton);
  kept_alive().push_back(r.declarations);
  return r;
}

blif_read read_blif_text(const std::string& text, int trace_level, bool capture_stderr) {
  blif_reader_session session;
  return session.read(text, trace_level, "f.blif", capture_stderr);
}

blif_read read_blif_memory(const std::string& text, const std::string& name) {
  static std::ostringstream* log = new std::ostringstream;
  static blif_reader* reader = new blif_reader(log);
  log->str("");
  blif_read r;
  blif_read_result read;
  {
    stderr_capture err;
    read = reader->read_text(text, name);
    r.err = err.text();
  }
  r.preparse_ok = read.preparsed ? 1 : 0;
  r.result = read.status;
  r.log = log->str();
  r.automaton = read.automaton;
  r.declarations = read.declarations;
  kept_alive().push_back(r.automaton);
  kept_alive().push_back(r.declarations);
  return r;
}

machine_run::machine_run(const b_automaton& machine, std::map<std::string, int> registers)
    : m_(machine) {
  for (int i = 0; i < m_.nb_state; ++i) registers_.push_back(registers.at(m_.nom_state_var(i)));
}

int machine_run::reg(const std::string& name) const {
  for (int i = 0; i < m_.nb_state; ++i)
    if (m_.nom_state_var(i) == name) return registers_[static_cast<std::size_t>(i)];
  ADD_FAILURE() << "no register " << name;
  return -1;
}

std::map<std::string, int> machine_run::cycle(const std::map<std::string, int>& inputs) {
  inputs_ = &inputs;
  const long S = m_.nb_state, I = m_.nb_input;
  known_.assign(static_cast<std::size_t>(m_.wood->nb_bdd_vars), -1);
  std::map<std::string, int> out;
  for (long o = 0; o < m_.nb_output; ++o)
    out[m_.nom_output(static_cast<int>(o))] = value(2 * S + I + o);
  std::vector<int> next;
  for (long i = 0; i < S; ++i) next.push_back(value(S + i));
  registers_ = next;
  return out;
}

int machine_run::value(long v) {
  const long S = m_.nb_state, I = m_.nb_input;
  if (v < S) return registers_[static_cast<std::size_t>(v)];
  if (v >= 2 * S && v < 2 * S + I) return inputs_->at(m_.nom_input(static_cast<int>(v - 2 * S)));
  int& known = known_.at(static_cast<std::size_t>(v));
  if (known == -2) throw std::runtime_error("combinational loop");
  if (known >= 0) return known;
  known = -2;
  Bddexpression* e = m_.wood->exp_table[v];
  if (!e || !e->bdd_exp.node()) throw std::runtime_error("a signal without a driver");
  bddpp_manager* manager = m_.wood->manager;
  bdd f = e->bdd_exp;
  while (f.node() != manager->one_node)
    f = value(manager->Bdd_if_index(f)) ? manager->Bdd_then(f) : manager->Bdd_else(f);
  return known_.at(static_cast<std::size_t>(v)) = f.link_type() == 1 ? 1 : 0;
}
