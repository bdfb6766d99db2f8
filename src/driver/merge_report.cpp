#include "merge_report.h"
#include "block_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "Bddexpression.h"

namespace {

machine_summary summarize(const b_automaton& m, const std::string& file) {
  machine_summary s;
  s.file = file;
  s.inputs = m.nb_input;
  s.outputs = m.nb_output;
  s.latches = m.nb_state;
  s.covers = m.wood ? m.wood->exp_number() : 0;
  s.clock = m.clock;
  for (int i = 0; i < m.nb_state; ++i) {
    const int v = m.initial_values ? m.initial_values[i] : 3;
    s.initial_values[v >= 0 && v <= 3 ? v : 3] += 1;
  }
  return s;
}

// A signal named in two groups of a model (a latch output that is also an
// output, say) has an internal name for all its entries but one: its BLIF
// name, "@" and the entry's role. Reports give the BLIF name. `names`, the
// model's own names, is filled when first needed.
std::string blif_name(const b_automaton& m, const std::string& name,
                      std::unordered_set<std::string>& names) {
  const std::size_t at = name.rfind('@');
  if (at == std::string::npos || at == 0) return name;
  if (names.empty()) {
    for (int k = 0; k < m.nb_input; ++k) names.insert(m.input_names[k]);
    for (int k = 0; k < m.nb_output; ++k) names.insert(m.output_names[k]);
    for (int k = 0; k < m.nb_state; ++k) {
      names.insert(m.state_names[k]);
      names.insert(m.next_state_names[k]);
    }
    for (int k = 0; k < m.nb_local; ++k) names.insert(m.local_names[k]);
  }
  const std::string base = name.substr(0, at);
  return names.count(base) ? base : name;
}

// For each input of `m` marked in `wired`, the signals whose equations read
// it: the defined variable of every equation whose dependencies hold it.
std::vector<std::vector<signal_reader>> readers_of(const b_automaton& m,
                                                   const std::vector<char>& wired) {
  std::vector<std::vector<signal_reader>> readers(static_cast<std::size_t>(m.nb_input));
  if (!m.wood) return readers;
  const block_layout layout = block_layout::of(m);
  std::unordered_set<std::string> names;
  for (int index : m.wood->expression_ids) {
    if (index < 0 || index >= m.wood->nb_bdd_vars) continue;
    const Bddexpression* e = m.wood->exp_table[static_cast<std::size_t>(index)];
    if (!e) continue;
    signal_reader reader;
    const long place = layout.place(index);
    switch (layout.block_of(index)) {
      case block_layout::next_state:
        reader.latch = true;
        reader.name = m.state_names[place];
        break;
      case block_layout::output: reader.name = m.output_names[place]; break;
      case block_layout::local: reader.name = m.local_names[place]; break;
      default: continue;
    }
    reader.name = blif_name(m, reader.name, names);
    for (int v : e->from_vars) {
      const long k = layout.place(v);
      if (layout.in(block_layout::input, v) && wired[static_cast<std::size_t>(k)])
        readers[static_cast<std::size_t>(k)].push_back(reader);
    }
  }
  return readers;
}

std::string lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool all_digits(const std::string& s, std::size_t from, std::size_t to) {
  if (from >= to) return false;
  for (std::size_t i = from; i < to; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// A bus bit written base[N], base<N> or base(N): its base and index.
bool bracketed_index(const std::string& name, std::string& base, std::string& index) {
  if (name.size() < 4) return false;
  const char close = name.back();
  const char open = close == ']' ? '[' : close == '>' ? '<' : close == ')' ? '(' : 0;
  if (!open) return false;
  const std::size_t at = name.rfind(open);
  if (at == std::string::npos || at == 0 || !all_digits(name, at + 1, name.size() - 1))
    return false;
  base = name.substr(0, at);
  index = name.substr(at + 1, name.size() - at - 2);
  return true;
}

std::string json_string(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\r': r += "\\r"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          r += buf;
        } else {
          r += static_cast<char>(c);
        }
    }
  }
  return r + "\"";
}

std::string clock_text(const latch_clock& clock) {
  return clock.present() ? "clock " + clock.quoted() : std::string("no clock");
}

std::string summary_text(const machine_summary& s) {
  std::ostringstream out;
  out << s.file << ": " << s.inputs << " inputs, " << s.outputs << " outputs, " << s.latches
      << " latches, " << s.covers << " covers, " << clock_text(s.clock)
      << ", initial values 0: " << s.initial_values[0] << ", 1: " << s.initial_values[1]
      << ", 2 (don't care): " << s.initial_values[2] << ", 3 (unknown): "
      << s.initial_values[3];
  return out.str();
}

std::string summary_json(const machine_summary& s) {
  std::ostringstream out;
  out << "{\"file\": " << json_string(s.file) << ", \"inputs\": " << s.inputs
      << ", \"outputs\": " << s.outputs << ", \"latches\": " << s.latches
      << ", \"covers\": " << s.covers << ", \"clock\": ";
  if (s.clock.present())
    out << "{\"type\": " << json_string(s.clock.type)
        << ", \"control\": " << json_string(s.clock.control) << "}";
  else
    out << "null";
  out << ", \"initial_values\": {\"0\": " << s.initial_values[0]
      << ", \"1\": " << s.initial_values[1] << ", \"2\": " << s.initial_values[2]
      << ", \"3\": " << s.initial_values[3] << "}}";
  return out.str();
}

const char* kind_text(near_miss::kind_t kind) {
  switch (kind) {
    case near_miss::same_but_case: return "case";
    case near_miss::bus_index: return "bus index";
    default: return "internal signal";
  }
}

std::string machines_text(int machines, const merge_plan& plan) {
  if (machines == 3) return "both";
  return plan.machines[machines == 1 ? 0 : 1].file;
}

const char* const kPrefixes[2] = {"inst0", "inst1"};

}  // namespace

std::string near_miss_key(const std::string& name) {
  const std::string folded = lower(name);
  std::string base, index;
  if (!bracketed_index(folded, base, index)) {
    std::size_t at = folded.size();
    while (at > 0 && std::isdigit(static_cast<unsigned char>(folded[at - 1]))) --at;
    if (at == folded.size() || at == 0) return folded;
    index = folded.substr(at);
    base = folded.substr(0, at);
    if (base.size() > 1 && base.back() == '_') base.pop_back();
  }
  while (index.size() > 1 && index[0] == '0') index.erase(0, 1);
  return base + '\x01' + index;
}

merge_plan plan_merge(const b_automaton& first, const b_automaton& second,
                      const std::string& name1, const std::string& name2) {
  merge_plan plan;
  plan.names[0] = name1;
  plan.names[1] = name2;
  const b_automaton* m[2] = {&first, &second};
  plan.machines[0] = summarize(first, name1 + ".blif");
  plan.machines[1] = summarize(second, name2 + ".blif");

  // The outputs of each machine by name (the first of equal names).
  std::unordered_map<std::string, int> outputs[2];
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < m[j]->nb_output; ++k) outputs[j].emplace(m[j]->output_names[k], k);

  std::vector<char> input_wired[2], output_wired[2];
  for (int j = 0; j < 2; ++j) {
    input_wired[j].assign(static_cast<std::size_t>(m[j]->nb_input), 0);
    output_wired[j].assign(static_cast<std::size_t>(m[j]->nb_output), 0);
  }
  for (int j = 0; j < 2; ++j) {
    const int other = 1 - j;
    for (int k = 0; k < m[j]->nb_input; ++k) {
      auto found = outputs[other].find(m[j]->input_names[k]);
      if (found == outputs[other].end()) continue;
      input_wired[j][static_cast<std::size_t>(k)] = 1;
      output_wired[other][static_cast<std::size_t>(found->second)] = 1;
    }
  }
  for (int j = 0; j < 2; ++j) {
    const auto readers = readers_of(*m[j], input_wired[j]);
    for (int k = 0; k < m[j]->nb_input; ++k) {
      if (!input_wired[j][static_cast<std::size_t>(k)]) continue;
      planned_wire w;
      w.source = 1 - j;
      w.signal = m[j]->input_names[k];
      w.readers = readers[static_cast<std::size_t>(k)];
      w.readers_count = static_cast<int>(w.readers.size());
      plan.wires.push_back(std::move(w));
    }
  }

  // What stays in the interface, in the result's order, equal names shared.
  auto keep = [](std::vector<kept_signal>& list, std::unordered_map<std::string, int>& where,
                 const std::string& name, int machine) {
    auto found = where.find(name);
    if (found != where.end()) {
      list[static_cast<std::size_t>(found->second)].machines |= machine;
      return;
    }
    where.emplace(name, static_cast<int>(list.size()));
    list.push_back({name, machine});
  };
  std::unordered_map<std::string, int> input_at, output_at;
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < m[j]->nb_input; ++k)
      if (!input_wired[j][static_cast<std::size_t>(k)])
        keep(plan.inputs, input_at, m[j]->input_names[k], 1 << j);
  for (int j = 0; j < 2; ++j)
    for (int k = 0; k < m[j]->nb_output; ++k)
      if (!output_wired[j][static_cast<std::size_t>(k)])
        keep(plan.outputs, output_at, m[j]->output_names[k], 1 << j);

  // Near misses: an open input of one machine and an output of the other
  // equal up to case or to the spelling of a bus index.
  for (int j = 0; j < 2; ++j) {
    const int other = 1 - j;
    std::unordered_map<std::string, std::vector<int>> by_key;
    for (int k = 0; k < m[other]->nb_output; ++k)
      by_key[near_miss_key(m[other]->output_names[k])].push_back(k);
    for (int k = 0; k < m[j]->nb_input; ++k) {
      if (input_wired[j][static_cast<std::size_t>(k)]) continue;
      const std::string& input = m[j]->input_names[k];
      auto found = by_key.find(near_miss_key(input));
      if (found == by_key.end()) continue;
      for (int o : found->second) {
        const std::string& output = m[other]->output_names[o];
        near_miss miss;
        miss.kind = lower(input) == lower(output) ? near_miss::same_but_case : near_miss::bus_index;
        miss.machine = j;
        miss.signal = input;
        miss.other_machine = other;
        miss.other = output;
        plan.near_misses.push_back(std::move(miss));
      }
    }
  }
  // An output of one machine named like an internal signal of the other:
  // the internal one is renamed, so nothing connects them.
  for (int j = 0; j < 2; ++j) {
    const int other = 1 - j;
    std::unordered_set<std::string> internal;
    const b_automaton& o = *m[other];
    for (int k = 0; k < o.nb_state; ++k) {
      internal.insert(o.state_names[k]);
      internal.insert(o.next_state_names[k]);
    }
    for (int k = 0; k < o.nb_local; ++k) internal.insert(o.local_names[k]);
    for (int k = 0; k < o.nb_input; ++k) internal.erase(o.input_names[k]);
    for (int k = 0; k < o.nb_output; ++k) internal.erase(o.output_names[k]);
    for (int k = 0; k < m[j]->nb_output; ++k) {
      const std::string& output = m[j]->output_names[k];
      if (!internal.count(output)) continue;
      near_miss miss;
      miss.kind = near_miss::internal_signal;
      miss.machine = j;
      miss.signal = output;
      miss.other_machine = other;
      miss.other = output;
      plan.near_misses.push_back(std::move(miss));
    }
  }
  return plan;
}

void record_merge(merge_plan& plan, const b_automaton& composite,
                  std::vector<std::string> loop_lines) {
  plan.merged = true;
  plan.result = summarize(composite, plan.names[0] + "_" + plan.names[1] + ".blif");
  plan.loops = std::move(loop_lines);
}

std::string combinational_loop_text(const b_automaton& merged, const std::string& file1,
                                   const std::string& file2, const std::vector<int>& cycle,
                                   int size) {
  bddpp_manager* m = merged.wood->manager;
  auto source_of = [&](int v) {
    const std::size_t at = static_cast<std::size_t>(v);
    return at < merged.equation_sources.size() ? merged.equation_sources[at]
                                               : b_automaton::from_several_parts;
  };
  // The file whose equation defines a signal, "x.blif and y.blif" when both
  // define it (an output both drive), "wire" for an input that copies an
  // output of the other machine.
  auto label = [&](int source) {
    switch (source) {
      case 0: return file1;
      case 1: return file2;
      case b_automaton::from_wire: return std::string("wire");
      default: return file1 + " and " + file2;
    }
  };
  bool wired = false, one_part = true;
  const int first_source = source_of(cycle.front());
  std::string path;
  for (int v : cycle) {
    const int source = source_of(v);
    wired = wired || source == b_automaton::from_wire;
    one_part = one_part && source == first_source && source >= 0;
    path += m->Name_var_by_index(v) + " (" + label(source) + ") <- ";
  }
  path += m->Name_var_by_index(cycle.front());
  std::string text = "combinational loop ";
  if (wired) text += "closed by the wires";
  else if (one_part) text += "already inside " + label(first_source);
  else text += "through an output both " + file1 + " and " + file2 + " drive";
  text += ": " + path;
  if (size > static_cast<int>(cycle.size()))
    text += " (one cycle of a loop of " + std::to_string(size) + " signals)";
  return text;
}

std::vector<std::string> combinational_loop_lines(const b_automaton& merged,
                                                  const std::string& file1,
                                                  const std::string& file2) {
  std::vector<std::string> lines;
  if (!merged.wood) return lines;
  for (const signal_loop& loop : merged.wood->signal_loops())
    lines.push_back("warning: " +
                    combinational_loop_text(merged, file1, file2, loop.cycle, loop.size));
  return lines;
}

std::string merge_report_text(const merge_plan& plan) {
  std::ostringstream out;
  const std::string result_file = plan.names[0] + "_" + plan.names[1] + ".blif";
  out << "merge of " << plan.machines[0].file << " (inst0) and " << plan.machines[1].file
      << " (inst1) into " << result_file << "\n";
  out << "machines:\n";
  out << "  " << summary_text(plan.machines[0]) << "\n";
  out << "  " << summary_text(plan.machines[1]) << "\n";
  if (plan.merged) out << "  result " << summary_text(plan.result) << "\n";
  else if (!plan.refusal.empty()) out << "  result: refused: " << plan.refusal << "\n";

  std::size_t into_first = 0;
  for (const planned_wire& w : plan.wires) into_first += w.source == 1;
  out << "wires: " << plan.wires.size() << " (" << into_first << " into " << plan.machines[0].file
      << ", " << plan.wires.size() - into_first << " into " << plan.machines[1].file << ")\n";
  for (const planned_wire& w : plan.wires) {
    out << "  " << plan.names[w.source] << '.' << w.signal << " -> " << plan.names[1 - w.source]
        << '.' << w.signal << ", read by " << w.readers_count;
    const std::size_t shown = std::min<std::size_t>(w.readers.size(), 4);
    for (std::size_t i = 0; i < shown; ++i)
      out << (i == 0 ? ": " : ", ") << (w.readers[i].latch ? "latch " : "cover ")
          << w.readers[i].name;
    if (w.readers.size() > shown) out << ", ...";
    out << "\n";
  }
  out << "outputs wired away: " << plan.wires.size() << "\n";
  for (const planned_wire& w : plan.wires)
    out << "  " << plan.names[w.source] << '.' << w.signal << " becomes "
        << kPrefixes[w.source] << '_' << w.signal << "\n";

  int shared = 0;
  for (const kept_signal& s : plan.inputs) shared += s.machines == 3;
  out << "inputs kept: " << plan.inputs.size() << " (" << shared << " shared)\n";
  for (const kept_signal& s : plan.inputs)
    out << "  " << s.signal << ": " << (s.machines == 3 ? "both (shared)" : machines_text(s.machines, plan))
        << "\n";
  int ored = 0;
  for (const kept_signal& s : plan.outputs) ored += s.machines == 3;
  out << "outputs kept: " << plan.outputs.size() << " (" << ored << " ORed)\n";
  for (const kept_signal& s : plan.outputs)
    out << "  " << s.signal << ": "
        << (s.machines == 3 ? "both (ORed)" : machines_text(s.machines, plan)) << "\n";
  out << "ORed outputs: " << ored << "\n";
  for (const kept_signal& s : plan.outputs)
    if (s.machines == 3) out << "  " << s.signal << "\n";
  if (ored > 0)
    out << "  warning: " << ored << (ored == 1 ? " output is" : " outputs are")
        << " driven by both " << plan.machines[0].file << " and " << plan.machines[1].file
        << ": the result drives the OR of the two, which is rarely meant\n";

  out << "near misses: " << plan.near_misses.size() << "\n";
  for (const near_miss& n : plan.near_misses) {
    if (n.kind == near_miss::internal_signal)
      out << "  " << plan.names[n.machine] << '.' << n.signal << " (output) is an internal signal of "
          << plan.machines[n.other_machine].file << " (" << kPrefixes[n.other_machine] << '_'
          << n.other << "): not wired\n";
    else
      out << "  " << plan.names[n.machine] << '.' << n.signal << " (input) and "
          << plan.names[n.other_machine] << '.' << n.other << " (output) differ only in "
          << (n.kind == near_miss::same_but_case ? "case" : "the spelling of a bus index")
          << ": not wired\n";
  }
  out << "loops: " << plan.loops.size() << "\n";
  for (const std::string& line : plan.loops) out << "  " << line << "\n";
  return out.str();
}

std::string merge_report_json(const merge_plan& plan) {
  std::ostringstream out;
  out << "{\n  \"first\": " << summary_json(plan.machines[0])
      << ",\n  \"second\": " << summary_json(plan.machines[1]) << ",\n  \"result\": ";
  if (plan.merged) out << summary_json(plan.result);
  else out << "null";
  out << ",\n  \"refusal\": " << (plan.refusal.empty() ? "null" : json_string(plan.refusal));
  out << ",\n  \"wires\": [";
  for (std::size_t i = 0; i < plan.wires.size(); ++i) {
    const planned_wire& w = plan.wires[i];
    out << (i ? ",\n" : "\n") << "    {\"from\": " << json_string(plan.names[w.source])
        << ", \"to\": " << json_string(plan.names[1 - w.source])
        << ", \"signal\": " << json_string(w.signal) << ", \"becomes\": "
        << json_string(std::string(kPrefixes[w.source]) + "_" + w.signal)
        << ", \"read_by\": [";
    for (std::size_t r = 0; r < w.readers.size(); ++r)
      out << (r ? ", " : "") << "{\"" << (w.readers[r].latch ? "latch" : "cover")
          << "\": " << json_string(w.readers[r].name) << "}";
    out << "]}";
  }
  out << (plan.wires.empty() ? "]" : "\n  ]");
  auto kept = [&](const char* key, const std::vector<kept_signal>& list) {
    out << ",\n  \"" << key << "\": [";
    for (std::size_t i = 0; i < list.size(); ++i) {
      out << (i ? ",\n" : "\n") << "    {\"signal\": " << json_string(list[i].signal)
          << ", \"machines\": [";
      bool any = false;
      for (int j = 0; j < 2; ++j)
        if (list[i].machines & (1 << j)) {
          out << (any ? ", " : "") << json_string(plan.names[j]);
          any = true;
        }
      out << "]}";
    }
    out << (list.empty() ? "]" : "\n  ]");
  };
  kept("inputs", plan.inputs);
  kept("outputs", plan.outputs);
  out << ",\n  \"ored_outputs\": [";
  bool any = false;
  for (const kept_signal& s : plan.outputs)
    if (s.machines == 3) {
      out << (any ? ", " : "") << json_string(s.signal);
      any = true;
    }
  out << "],\n  \"near_misses\": [";
  for (std::size_t i = 0; i < plan.near_misses.size(); ++i) {
    const near_miss& n = plan.near_misses[i];
    const bool internal = n.kind == near_miss::internal_signal;
    out << (i ? ",\n" : "\n") << "    {\"kind\": " << json_string(kind_text(n.kind))
        << ", \"machine\": " << json_string(plan.names[n.machine]) << ", \""
        << (internal ? "output" : "input") << "\": " << json_string(n.signal)
        << ", \"other_machine\": " << json_string(plan.names[n.other_machine]) << ", \""
        << (internal ? "internal" : "output") << "\": " << json_string(n.other) << "}";
  }
  out << (plan.near_misses.empty() ? "]" : "\n  ]");
  out << ",\n  \"loops\": [";
  for (std::size_t i = 0; i < plan.loops.size(); ++i)
    out << (i ? ",\n" : "\n") << "    " << json_string(plan.loops[i]);
  out << (plan.loops.empty() ? "]" : "\n  ]") << "\n}\n";
  return out.str();
}
